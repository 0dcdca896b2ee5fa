// Pressing and double-clicking a node: what each kind of node selects or opens.
import type { Node } from "@antv/x6";
import type { CanvasContext } from "../canvas-context.ts";
import { isRoleChipExpanded } from "../canvas-state.ts";
import { dataOf, findFieldCard, findForm, formIdOf, isPublishOrUnpublishNode, kindOf } from "../cells.ts";
import { roleName } from "../model.ts";
import { ROLE_CHIP_SIZE } from "../palette.ts";
import { hasModifier } from "./pointer-input.ts";

/** A "System" chip is edited only on a Publish or Unpublish form. */
function isRoleChipEditable(ctx: CanvasContext, chip: Node): boolean {
  if (roleName(dataOf(chip).role) !== "System") return true;
  return isPublishOrUnpublishNode(findForm(ctx.graph, dataOf(chip).formId));
}

const isExpanded = (ctx: CanvasContext, chip: Node): boolean =>
  isRoleChipExpanded(ctx.graph, dataOf(chip).formId) || chip.getSize().width > ROLE_CHIP_SIZE + 1;

export function pressNode(ctx: CanvasContext, e: MouseEvent, node: Node): void {
  if (hasModifier(e)) return;
  const d = dataOf(node);
  const selection = ctx.selection;
  switch (d.kind) {
    case "path-badge":
      if (d.formId) selection.selectBadge("outBadge", d.formId);
      return;
    case "incoming-badge":
      if (d.formId) selection.selectBadge("inBadge", d.formId);
      return;
    case "role-chip":
      if (ctx.editable() && isRoleChipEditable(ctx, node) && isExpanded(ctx, node)) {
        e.preventDefault();
        e.stopPropagation();
        ctx.overlays().openRoleEditor(node);
        return;
      }
      selection.selectRole(d.role || "Starter", d.formId ?? null);
      return;
    case "step-ref":
      selection.selectForm(d.sourceLogicalId ?? null);
      return;
    case "field":
      if (d.fieldId) selection.selectField(d.fieldId);
      return;
    default:
      selection.selectForm(formIdOf(node) ?? null);
  }
}

function doubleClickNode(ctx: CanvasContext, e: MouseEvent, node: Node): void {
  if (!ctx.editable()) return;
  const kind = kindOf(node);
  if (kind === "step-ref") ctx.selection.selectForm(dataOf(node).targetLogicalId ?? null);
  else if (kind === "field") ctx.overlays().openFieldLabelEditor(node);
  else if (kind === "step") ctx.overlays().openFormTitleEditor(node);
  else return;
  e.preventDefault();
  e.stopPropagation();
}

/** The cell that stands for `node` now: itself, or the one a load put in its place. */
function cellNow(ctx: CanvasContext, node: Node): Node | undefined {
  if (ctx.graph.hasCell(node)) return node;
  const d = dataOf(node);
  if (kindOf(node) === "step") return findForm(ctx.graph, d.logicalId);
  if (kindOf(node) === "field") return findFieldCard(ctx.graph, d.fieldId);
  return undefined;
}

export function listenToNodePresses(ctx: CanvasContext): void {
  const idle = ctx.loading.whenIdle.bind(ctx.loading);
  ctx.graph.on("node:mousedown", idle(({ e, node }: { e: unknown; node: Node }) => pressNode(ctx, e as MouseEvent, node)));
  // A double-click often follows a first click whose work keeps the canvas busy a moment; it is then
  // served once the canvas is free, on the cell that stands for the one clicked. Only the newest waits.
  let waiting: (() => void) | undefined;
  ctx.graph.on("node:dblclick", ({ e, node }: { e: unknown; node: Node }) => {
    waiting?.();
    waiting = undefined;
    if (ctx.loading.idle) return doubleClickNode(ctx, e as MouseEvent, node);
    waiting = ctx.loading.onDone(() => {
      waiting = undefined;
      const now = cellNow(ctx, node);
      if (now) doubleClickNode(ctx, e as MouseEvent, now);
    });
  });
}
