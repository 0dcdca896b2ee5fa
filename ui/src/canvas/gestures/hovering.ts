// Hovering: a role chip shows its whole role while the pointer is on it, and in edit mode the
// hovered form shows its connection ports.
import type { Node } from "@antv/x6";
import type { CanvasContext } from "../canvas-context.ts";
import { canvasState } from "../canvas-state.ts";
import { dataOf, kindOf, parentForm } from "../cells.ts";
import type { PortsShown } from "../ports.ts";
import { styleRoleChip } from "../role-chips.ts";

function setChipHover(ctx: CanvasContext, chip: Node, on: boolean): void {
  const formId = dataOf(chip).formId;
  const chips = canvasState(ctx.graph).roleChips;
  if (!formId || chips.editingFormId === formId || chips.hovered.has(formId) === on) return;
  if (on) chips.hovered.add(formId);
  else chips.hovered.delete(formId);
  const corner = chip.getPosition();
  styleRoleChip(ctx.graph, chip, ctx.selection.slots.role);
  chip.setPosition(corner.x, corner.y);
}

/** The form whose ports a hovered form or field card shows. */
function portsFormOf(ctx: CanvasContext, node: Node): Node | undefined {
  const kind = kindOf(node);
  if (!ctx.editable() || (kind !== "step" && kind !== "field")) return undefined;
  return kind === "step" ? node : parentForm(node);
}

export function listenToHovering(ctx: CanvasContext, ports: PortsShown): void {
  ctx.graph.on("node:mouseenter", ({ node }: { node: Node }) => {
    if (kindOf(node) === "role-chip") return setChipHover(ctx, node, true);
    const form = portsFormOf(ctx, node);
    if (form) ports.enter(form);
  });
  ctx.graph.on("node:mouseleave", ({ node }: { node: Node }) => {
    if (kindOf(node) === "role-chip") return setChipHover(ctx, node, false);
    const kind = kindOf(node);
    if (ctx.editable() && (kind === "step" || kind === "field")) ports.leave(portsFormOf(ctx, node));
  });
}
