// While a form's role editor is open, that form's chip stays expanded. When the editor closes, the
// chip collapses, or stays expanded as a hovered chip does (Escape, Enter and a menu choice leave it
// so, under the pointer that chose).
import type { Graph } from "@antv/x6";
import { canvasState } from "../canvas-state.ts";
import { findDecoration } from "../cells.ts";
import { styleRoleChip } from "../role-chips.ts";

export function holdRoleChip(graph: Graph, formId: string, selectedRole: string | null): void {
  canvasState(graph).roleChips.editingFormId = formId;
  restyle(graph, formId, selectedRole);
}

/** Lets go of the chip held for an open role editor, if any. */
export function releaseRoleChip(graph: Graph, collapse: boolean, selectedRole: string | null): void {
  const chips = canvasState(graph).roleChips;
  const formId = chips.editingFormId;
  if (formId === undefined) return;
  chips.editingFormId = undefined;
  if (collapse) chips.hovered.delete(formId);
  else chips.hovered.add(formId);
  restyle(graph, formId, selectedRole);
}

function restyle(graph: Graph, formId: string, selectedRole: string | null): void {
  const chip = findDecoration(graph, "role-chip", formId);
  if (chip) styleRoleChip(graph, chip, selectedRole);
}
