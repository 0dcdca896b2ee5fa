// Stacks a form's rows in the order they stand and sizes the form to hold them.
import type { Node } from "@antv/x6";
import { childFieldCards, childKnownRows, childProjections } from "./cells.ts";
import { formHeight, rowOffset, rowSize } from "./geometry.ts";
import { FORM_WIDTH } from "./palette.ts";

function stack(rows: Node[]): void {
  // Array.prototype.sort is stable, so rows of equal height keep the order they were given in.
  const ordered = rows
    .map((row) => ({ row, y: row.getPosition({ relative: true }).y }))
    .sort((a, b) => a.y - b.y)
    .map((r) => r.row);
  ordered.forEach((row, i) => {
    const size = row.getSize();
    if (size.width !== rowSize.width || size.height !== rowSize.height) row.resize(rowSize.width, rowSize.height);
    const want = rowOffset(i);
    const at = row.getPosition({ relative: true });
    if (at.x !== want.x || at.y !== want.y) row.setPosition(want.x, want.y, { relative: true });
  });
}

function sizeForm(form: Node, rowCount: number): void {
  const height = formHeight(rowCount);
  const size = form.getSize();
  if (size.width !== FORM_WIDTH || size.height !== height) form.resize(FORM_WIDTH, height);
}

export function layoutFormRows(form: Node): void {
  const cards = childFieldCards(form);
  const known = childKnownRows(form);
  stack([...cards, ...known]);
  // A form with known rows only keeps room below them for its "New Field" button.
  const extra = cards.length === 0 && known.length > 0 ? 1 : 0;
  sizeForm(form, cards.length + known.length + extra);
}

export function layoutPublishRows(form: Node): void {
  const rows = childProjections(form);
  stack(rows);
  sizeForm(form, rows.length);
}
