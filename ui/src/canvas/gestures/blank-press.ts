// Pressing the blank canvas: dragging pans the view; a press released where it began is a click,
// which selects the form under it or clears the selection and tidies away empty unnamed forms.
import type { CanvasContext } from "../canvas-context.ts";
import { boxOf, dataOf, formNodes } from "../cells.ts";
import { removeEmptyUnnamedForms } from "../field-placement.ts";
import { containsPoint } from "../geometry.ts";
import { removeEmptyForms } from "../../model/commands/rows.ts";
import { clickThrottle, hasModifier, isPrimaryButton } from "./pointer-input.ts";

const BLANK_CLICK_SLOP_PX = 12;

export function clickBlank(ctx: CanvasContext, point: { x: number; y: number }): void {
  const form = formNodes(ctx.graph).find((f) => containsPoint(boxOf(f), point));
  if (form) {
    ctx.selection.selectForm(dataOf(form).logicalId ?? null);
  } else {
    ctx.selection.selectForm(null);
    const removed = ctx.editable() ? removeEmptyUnnamedForms(ctx.graph, ctx.props().document, ctx.props().guideId) : [];
    if (removed.length > 0) ctx.execute(removeEmptyForms(removed));
  }
  ctx.overlays().onRedrawn();
}

export function listenToBlankPresses(ctx: CanvasContext): void {
  const graph = ctx.graph;
  const throttled = clickThrottle();
  const click = ctx.loading.whenIdle((point: { x: number; y: number }) => {
    if (throttled()) clickBlank(ctx, point);
  });
  const press = (e: MouseEvent) => {
    if (hasModifier(e) || !isPrimaryButton(e)) return;
    const start = { x: e.clientX, y: e.clientY };
    let last = start;
    let moved = false;
    ctx.host.classList.add("is-panning");
    const move = (ev: MouseEvent | PointerEvent) => {
      const dx = ev.clientX - last.x;
      const dy = ev.clientY - last.y;
      if (dx === 0 && dy === 0) return;
      moved = true;
      last = { x: ev.clientX, y: ev.clientY };
      const t = graph.translate();
      graph.translate(t.tx + dx, t.ty + dy);
    };
    const release = (ev: MouseEvent | PointerEvent) => {
      const near = Math.hypot(ev.clientX - start.x, ev.clientY - start.y) <= BLANK_CLICK_SLOP_PX;
      if (!moved && near) click(graph.clientToLocal(ev.clientX, ev.clientY));
    };
    ctx.followPress(move, release, () => ctx.host.classList.remove("is-panning"));
  };
  graph.on("blank:mousedown", ctx.loading.whenIdle(({ e }: { e: unknown }) => press(e as MouseEvent)));
}
