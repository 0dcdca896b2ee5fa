// The highlight that follows the selection; every look is recomputed from the slots passed in.
import type { Graph, Node } from "@antv/x6";
// The selection plugin adds select, cleanSelection and getSelectedCells to the graph.
import "@antv/x6-plugin-selection";
import { changeCounter } from "./change-counter.ts";
import { canvasState } from "./canvas-state.ts";
import { dataOf, fieldCards, findFieldCard, findForm, formIdOf, formNodes, incomingBadges, isPublishOrUnpublishNode, pathBadges, projections, roleChips } from "./cells.ts";
import { styleRoleChip } from "./role-chips.ts";
import { restyle } from "./style-cache.ts";
import { fieldCardStyle, formStyle, incomingBadgeStyle, pathBadgeStyle, projectionStyle } from "./styles.ts";

type Id = string | null | undefined;

// Every look below is a function of the cells' data and titles, the role chip state and the
// arguments. A pass repeated while none of them changed would change nothing, and on a large guide
// such passes come several to a gesture, so a repeat is skipped.
interface LastPass {
  version: number;
  key: string;
}
const lastPasses = new WeakMap<Graph, LastPass>();

const styleInputs = (graph: Graph) =>
  changeCounter(graph, "styles", {
    events: ["node:added", "node:removed", "node:change:data", "node:change:attrs", "node:change:size", "model:reseted"],
  });

function passKey(graph: Graph, args: Id[]): string {
  const s = canvasState(graph).roleChips;
  return JSON.stringify([args, s.editable, s.editingFormId ?? null, s.primaryFormId ?? null, [...s.hovered]]);
}

export function applySelectionStyles(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId?: Id, role?: Id, incomingBadgeFormId?: Id): void {
  if (role == null) canvasState(graph).roleChips.primaryFormId = undefined;
  const version = styleInputs(graph);
  const key = passKey(graph, [formId, fieldId, outgoingBadgeFormId, role, incomingBadgeFormId]);
  const last = lastPasses.get(graph);
  if (last && last.version === version.value && last.key === key) return;
  stylePass(graph, formId, fieldId, outgoingBadgeFormId, role, incomingBadgeFormId);
  lastPasses.set(graph, { version: version.value, key });
}

function stylePass(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId: Id, role: Id, incomingBadgeFormId: Id): void {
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
  styleBadges(graph, outgoingBadgeFormId, incomingBadgeFormId);
  for (const chip of roleChips(graph)) styleRoleChip(graph, chip, role);
}

/** Leaves the graph's selection at exactly `cell` (or at nothing), touching it only when it differs. */
function selectOnly(graph: Graph, cell: Node | undefined): void {
  const selected = graph.getSelectedCells();
  if (cell ? selected.length === 1 && selected[0] === cell : selected.length === 0) return;
  graph.cleanSelection();
  if (cell) graph.select(cell);
}

/** Restyles every badge for the selected badge forms. */
function styleBadges(graph: Graph, outgoingBadgeFormId?: string | null, incomingBadgeFormId?: string | null): void {
  for (const b of pathBadges(graph)) {
    const selected = outgoingBadgeFormId != null && dataOf(b).formId === outgoingBadgeFormId;
    restyle(b, "look", `${selected}`, () => pathBadgeStyle(selected));
  }
  for (const b of incomingBadges(graph)) {
    const d = dataOf(b);
    const selected = incomingBadgeFormId != null && d.formId === incomingBadgeFormId;
    const warn = d.warn === true;
    restyle(b, "look", `${selected}|${warn}`, () => incomingBadgeStyle(selected, warn));
  }
}

export function restoreSelection(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId: Id, role: Id, incomingBadgeFormId: Id): void {
  if (role != null || outgoingBadgeFormId != null || incomingBadgeFormId != null) selectOnly(graph, undefined);
  if (role != null) return applySelectionStyles(graph, undefined, undefined, undefined, role);
  if (outgoingBadgeFormId != null) return applySelectionStyles(graph, formId, undefined, outgoingBadgeFormId);
  if (incomingBadgeFormId != null) return applySelectionStyles(graph, formId, undefined, undefined, undefined, incomingBadgeFormId);
  const card = findFieldCard(graph, fieldId);
  if (fieldId != null && card) {
    selectOnly(graph, card);
    return applySelectionStyles(graph, formId, fieldId);
  }
  const form = findForm(graph, formId);
  selectOnly(graph, form);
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
