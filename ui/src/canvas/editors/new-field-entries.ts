// Where the "New Field" buttons stand: one on every empty form that takes fields, placed over the
// form through the graph's transform.
import type { Graph, Node } from "@antv/x6";
import { canvasState, type ChangedCells } from "../canvas-state.ts";
import { boxOf, childFieldCards, childKnownRows, dataOf, findForm, formNodes, isPublishOrUnpublishNode, kindOf, parentForm } from "../cells.ts";
import { newFieldButtonRect, type Rect } from "../geometry.ts";
import { sameRect, toWrapperRect } from "../overlay-geometry.ts";

export interface NewFieldEntry {
  readonly formId: string;
  readonly rect: Rect;
}

/** Where a button stands on the canvas, before the view's transform. */
export interface NewFieldSpot {
  readonly formId: string;
  readonly box: Rect;
}

/**
 * Keys that change whenever the buttons may stand elsewhere: `forms` when a cell of the canvas
 * changed, `view` when the view moved as well. The one place that says when the buttons are worked
 * out again; a pan or a zoom only moves them, which on a large guide is far cheaper than looking at
 * every form again.
 */
export function buttonInputsVersion(graph: Graph): { forms: number; view: string } {
  const forms = canvasState(graph).version;
  const { tx, ty } = graph.translate();
  return { forms, view: `${forms}|${graph.zoom()}|${tx}|${ty}` };
}

/** Where the button of `form` stands, when the form is empty and takes fields. */
function spotOf(form: Node): NewFieldSpot | undefined {
  const formId = dataOf(form).logicalId;
  if (!formId || isPublishOrUnpublishNode(form) || childFieldCards(form).length > 0) return undefined;
  return { formId, box: newFieldButtonRect(boxOf(form), childKnownRows(form).length) };
}

export function newFieldSpots(graph: Graph): NewFieldSpot[] {
  return formNodes(graph).flatMap((form) => spotOf(form) ?? []);
}

/**
 * The spots once the cells `changed` changed: only the forms among them, or holding one of them,
 * are looked at again. A form's rows changing changes the form too, so a removed row is seen through
 * its form.
 */
export function updatedSpots(graph: Graph, spots: readonly NewFieldSpot[], changed: ChangedCells): readonly NewFieldSpot[] {
  if (changed === "every") return newFieldSpots(graph);
  const ids = new Set<string>();
  for (const cell of changed) {
    if (!cell.isNode()) continue;
    const form = kindOf(cell) === "step" ? cell : parentForm(cell);
    const id = form && dataOf(form).logicalId;
    if (id) ids.add(id);
  }
  if (ids.size === 0) return spots;
  // Kept in place where a form keeps its button, so the buttons keep their order.
  const byId = new Map(spots.map((spot) => [spot.formId, spot]));
  for (const id of ids) {
    const form = findForm(graph, id);
    const spot = form && spotOf(form);
    if (spot) byId.set(id, spot);
    else byId.delete(id);
  }
  return [...byId.values()];
}

export function newFieldEntries(graph: Graph, spots: readonly NewFieldSpot[]): NewFieldEntry[] {
  return spots.map(({ formId, box }) => ({ formId, rect: toWrapperRect(graph, box, { width: box.width, height: box.height }) }));
}

export const sameEntries = (a: readonly NewFieldEntry[], b: readonly NewFieldEntry[]): boolean =>
  a.length === b.length && a.every((entry, i) => entry.formId === b[i]!.formId && sameRect(entry.rect, b[i]!.rect));
