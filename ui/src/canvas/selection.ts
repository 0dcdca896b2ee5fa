// The highlight that follows the selection; every look is worked out from the slots passed in.
import type { Cell, Graph, Node } from "@antv/x6";
// The selection plugin adds select, cleanSelection and getSelectedCells to the graph.
import "@antv/x6-plugin-selection";
import { canvasCache, canvasState } from "./canvas-state.ts";
import { cellIndex } from "./cell-index.ts";
import { dataOf, fieldCards, findDecoration, findFieldCard, findForm, formIdOf, isPublishOrUnpublishNode, kindOf } from "./cells.ts";
import { highlightRole } from "./role-highlight.ts";
import { styleRoleChip } from "./role-chips.ts";
import { restyle } from "./style-cache.ts";
import { fieldCardStyle, formStyle, incomingBadgeStyle, pathBadgeStyle, projectionStyle } from "./styles.ts";

type Id = string | null | undefined;

// Every look below is a function of the cells' data and titles, the role chip state and the
// arguments. A pass restyles only the cells whose look can have changed since the last: those the
// canvas changed since its version then, and those the selection or the chip state names now or
// named then. On a large guide such passes come several to a gesture.
interface StyleInputs {
  form: Id;
  field: Id;
  outBadge: Id;
  role: Id;
  inBadge: Id;
  editable: boolean;
  editing: string | undefined;
  primary: string | undefined;
  hovered: readonly string[];
}

interface LastPass {
  version: number;
  inputs: StyleInputs;
}

const lastPass = (graph: Graph) => canvasCache(graph, "style-pass", () => ({ last: undefined as LastPass | undefined }));

function styleInputs(graph: Graph, form: Id, field: Id, outBadge: Id, role: Id, inBadge: Id): StyleInputs {
  const s = canvasState(graph).roleChips;
  return { form: form ?? null, field: field ?? null, outBadge: outBadge ?? null, role: role ?? null, inBadge: inBadge ?? null, editable: s.editable, editing: s.editingFormId, primary: s.primaryFormId, hovered: [...s.hovered] };
}

export function applySelectionStyles(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId?: Id, role?: Id, incomingBadgeFormId?: Id): void {
  if (role == null) canvasState(graph).roleChips.primaryFormId = undefined;
  highlightRole(graph, role);
  const inputs = styleInputs(graph, formId, fieldId, outgoingBadgeFormId, role, incomingBadgeFormId);
  const pass = lastPass(graph);
  const last = pass.last;
  const changed = last && last.inputs.editable === inputs.editable ? canvasState(graph).changedSince(last.version) : "every";
  if (changed === "every") stylePass(graph, inputs);
  else for (const node of cellsToRestyle(graph, changed, last!.inputs, inputs)) if (graph.hasCell(node)) styleCell(graph, node, inputs);
  pass.last = { version: canvasState(graph).version, inputs };
}

/** The nodes whose look can differ between a pass with `was` and one with `is`, given the cells changed between. */
function cellsToRestyle(graph: Graph, changed: ReadonlySet<Cell>, was: StyleInputs, is: StyleInputs): Set<Node> {
  const nodes = new Set<Node>();
  const add = (node: Node | undefined) => void (node && nodes.add(node));
  const chipOf = (formId: string | null | undefined) => add(findDecoration(graph, "role-chip", formId));
  for (const cell of changed) {
    if (!cell.isNode()) continue;
    nodes.add(cell);
    // Whether a form is a Publish or Unpublish form decides whether its chip can be pressed.
    if (kindOf(cell) === "step") chipOf(dataOf(cell).logicalId);
  }
  for (const formId of [was.form, is.form]) add(findForm(graph, formId));
  if (was.field !== is.field) for (const card of fieldCards(graph)) if ([was.field, is.field].includes(dataOf(card).fieldId)) nodes.add(card);
  for (const formId of [was.outBadge, is.outBadge]) add(findDecoration(graph, "path-badge", formId));
  for (const formId of [was.inBadge, is.inBadge]) add(findDecoration(graph, "incoming-badge", formId));
  // The chips of a role change with its selection by the canvas's rule alone, save the primary one.
  for (const formId of [was.editing, is.editing, was.primary, is.primary, ...was.hovered, ...is.hovered]) chipOf(formId);
  return nodes;
}

function stylePass(graph: Graph, inputs: StyleInputs): void {
  for (const kind of ["field", "field-projection", "step", "path-badge", "incoming-badge", "role-chip"]) {
    for (const node of cellIndex(graph).byKind.get(kind) ?? []) styleCell(graph, node, inputs);
  }
}

/** Gives a node the look the selection asks of it; a node of no selectable kind keeps its look. */
function styleCell(graph: Graph, node: Node, s: StyleInputs): void {
  const d = dataOf(node);
  switch (d.kind) {
    case "field": {
      const required = d.required === true;
      const selected = s.field != null && d.fieldId === s.field;
      return restyle(node, "body", `${required}|${selected}`, () => ({ body: fieldCardStyle(required, selected) }));
    }
    case "field-projection":
      return restyle(node, "body", "projection", () => ({ body: projectionStyle() }));
    case "step": {
      const formHighlight = s.outBadge == null && s.inBadge == null && s.role == null;
      const selected = formHighlight && s.form != null && d.logicalId === s.form;
      const publishLook = isPublishOrUnpublishNode(node);
      return restyle(node, "body", `${selected}|${publishLook}`, () => ({ body: formStyle(selected, publishLook) }));
    }
    case "path-badge": {
      const selected = s.outBadge != null && d.formId === s.outBadge;
      return restyle(node, "look", `${selected}`, () => pathBadgeStyle(selected));
    }
    case "incoming-badge": {
      const selected = s.inBadge != null && d.formId === s.inBadge;
      const warn = d.warn === true;
      return restyle(node, "look", `${selected}|${warn}`, () => incomingBadgeStyle(selected, warn));
    }
    case "role-chip":
      return styleRoleChip(graph, node, s.role);
  }
}

/** Leaves the graph's selection at exactly `cell` (or at nothing), touching it only when it differs. */
function selectOnly(graph: Graph, cell: Node | undefined): void {
  const selected = graph.getSelectedCells();
  if (cell ? selected.length === 1 && selected[0] === cell : selected.length === 0) return;
  graph.cleanSelection();
  if (cell) graph.select(cell);
}

/** The highlight of the selection held in those slots, of which the first set one counts. */
export function styleForSelection(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId: Id, role: Id, incomingBadgeFormId: Id): void {
  if (role != null) return applySelectionStyles(graph, undefined, undefined, undefined, role);
  if (outgoingBadgeFormId != null) return applySelectionStyles(graph, formId, undefined, outgoingBadgeFormId);
  if (incomingBadgeFormId != null) return applySelectionStyles(graph, formId, undefined, undefined, undefined, incomingBadgeFormId);
  applySelectionStyles(graph, formId, fieldId != null && findFieldCard(graph, fieldId) ? fieldId : undefined);
}

/** The highlight and the graph's selection of the selection held in those slots. */
export function restoreSelection(graph: Graph, formId: Id, fieldId: Id, outgoingBadgeFormId: Id, role: Id, incomingBadgeFormId: Id): void {
  const card = fieldId != null ? findFieldCard(graph, fieldId) : undefined;
  const decoration = role != null || outgoingBadgeFormId != null || incomingBadgeFormId != null;
  selectOnly(graph, decoration ? undefined : (card ?? findForm(graph, formId)));
  styleForSelection(graph, formId, fieldId, outgoingBadgeFormId, role, incomingBadgeFormId);
}

export function formIdOfSelection(graph: Graph): string | undefined {
  const selected = graph.getSelectedCells().filter((c): c is Node => c.isNode());
  for (let i = selected.length - 1; i >= 0; i--) {
    const id = formIdOf(selected[i]);
    if (id !== undefined) return id;
  }
  return undefined;
}
