// The highlight that follows the selection; every look is recomputed from the slots passed in.
import type { Graph, Node } from "@antv/x6";
// The selection plugin adds select, cleanSelection and getSelectedCells to the graph.
import "@antv/x6-plugin-selection";
import { styleBadges } from "./badges.ts";
import { roleChipState } from "./canvasState.ts";
import { dataOf, fieldCards, findFieldCard, findForm, formIdOf, formNodes, isPublishOrUnpublishNode, projections, roleChips } from "./cells.ts";
import { styleRoleChip } from "./roleChips.ts";
import { restyle } from "./styleCache.ts";
import { fieldCardStyle, formStyle, projectionStyle } from "./styles.ts";

type Id = string | null | undefined;

export function applySelectionStyles(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId?: Id, role?: Id, incomingBadgeFormId?: Id): void {
  for (const card of fieldCards(graph)) {
    const d = dataOf(card);
    const required = d.required === true;
    const selected = fieldId != null && d.fieldId === fieldId;
    restyle(card, "body", `${required}|${selected}`, () => ({ body: fieldCardStyle(required, selected) }));
  }
  for (const p of projections(graph)) restyle(p, "body", "projection", () => ({ body: projectionStyle() }));
  const formHighlight = outgoingBadgeFormId == null && incomingBadgeFormId == null && role == null;
  for (const form of formNodes(graph)) {
    const selected = formHighlight && formId != null && dataOf(form).logicalId === formId;
    const publishLook = isPublishOrUnpublishNode(form);
    restyle(form, "body", `${selected}|${publishLook}`, () => ({ body: formStyle(selected, publishLook) }));
  }
  if (role == null) roleChipState.primaryFormId = undefined;
  styleBadges(graph, outgoingBadgeFormId, incomingBadgeFormId);
  for (const chip of roleChips(graph)) styleRoleChip(graph, chip, role);
}

export function restoreSelection(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId: Id, role: Id, incomingBadgeFormId: Id): void {
  graph.cleanSelection();
  if (role != null) return applySelectionStyles(graph, undefined, undefined, undefined, role);
  if (outgoingBadgeFormId != null) return applySelectionStyles(graph, formId, undefined, outgoingBadgeFormId);
  if (incomingBadgeFormId != null) return applySelectionStyles(graph, formId, undefined, undefined, undefined, incomingBadgeFormId);
  const card = findFieldCard(graph, fieldId);
  if (fieldId != null && card) {
    graph.select(card);
    return applySelectionStyles(graph, formId, fieldId);
  }
  const form = findForm(graph, formId);
  if (form) graph.select(form);
  applySelectionStyles(graph, formId, undefined);
}

export function formIdOfSelection(graph: Graph): string | undefined {
  const selected = graph.getSelectedCells().filter((c): c is Node => c.isNode());
  for (let i = selected.length - 1; i >= 0; i--) {
    const id = formIdOf(selected[i]);
    if (id !== undefined) return id;
  }
  return undefined;
}
