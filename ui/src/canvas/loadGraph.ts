// Fills the canvas from a flow graph model and keeps the texts of its cells in step with the document.
import type { Cell, Graph, Node } from "@antv/x6";
import { dataOf, fieldCards, formNodes, patchData } from "./cells.ts";
import { edgeLabels, writeFormTitle, writeRowTexts } from "./cell-text.ts";
import { cellId, freshPrefix } from "./cellIds.ts";
import { dedupeFlowGraphFields } from "./dedupeFields.ts";
import { rememberStepRefOffsets, routeEdges } from "./edgeRouting.ts";
import { rehomeFieldCard } from "./fieldPlacement.ts";
import { addRowNode, createFormNode, createRowNode, type RowSpec } from "./formCells.ts";
import { rowOffset } from "./geometry.ts";
import { findGuide, isPublishStep, isUnpublishStep, type FlowGraph, type FlowGraphNode, type JsonObject } from "./model.ts";
import { layoutFormRows, layoutPublishRows } from "./rowLayout.ts";
import { syncRoleChips } from "./roleChips.ts";
import { canvasPalette } from "./palette.ts";
import { forgetLook } from "./styleCache.ts";
import { edgeStyle, fieldCardStyle, OPTIONAL_DASH } from "./styles.ts";

const withoutPrefix = (id: string, prefix: string): string => (id.startsWith(prefix) ? id.slice(prefix.length) : id);

function knownFieldOf(node: FlowGraphNode): string | undefined {
  if (typeof node.known?.field === "string") return node.known.field;
  if (typeof node.prefill?.target === "string") return node.prefill.target;
  return undefined;
}

const byModelY = (a: FlowGraphNode, b: FlowGraphNode) => a.y - b.y;

function rowSpec(prefix: string, n: FlowGraphNode): RowSpec {
  const base = { id: cellId(prefix, n.id), label: n.label, typeLabel: n.typeLabel };
  switch (n.kind) {
    case "field-projection":
      return {
        ...base,
        shape: "field-projection",
        data: { kind: n.kind, logicalId: n.id, fieldId: withoutPrefix(n.id, `field-proj:${n.parentId}:`), required: n.required === true },
      };
    case "known-show":
    case "known-prefill":
      return {
        ...base,
        shape: n.kind,
        data: { kind: n.kind, logicalId: n.id, fieldId: knownFieldOf(n), known: n.known, prefill: n.prefill, required: false },
      };
    default:
      return { ...base, shape: "field-card", data: { kind: "field", logicalId: n.id, fieldId: withoutPrefix(n.id, "field:"), required: n.required === true } };
  }
}

interface FormPlan {
  node: FlowGraphNode;
  publish: boolean;
  unpublish: boolean;
  cards: FlowGraphNode[];
  projections: FlowGraphNode[];
  known: FlowGraphNode[];
}

/** The stacked rows of a form, in the order the row layout would give them. */
function stackedRows(plan: FormPlan): { rows: FlowGraphNode[]; rowCount: number } {
  if (plan.publish) {
    const rows = [...plan.projections].sort(byModelY);
    return { rows: [...rows, ...plan.cards, ...plan.known], rowCount: rows.length };
  }
  const cards = [...plan.cards].sort(byModelY);
  // The model's y orders all rows of a form together, cards and known rows alike.
  const rows = plan.known.length > 0 ? [...cards, ...plan.known].sort(byModelY) : cards;
  const extra = cards.length === 0 && plan.known.length > 0 ? 1 : 0;
  return { rows, rowCount: rows.length + extra };
}

/**
 * Builds every cell with its final place and size first and adds them in one step: X6 redraws a
 * node at once for each move or resize, which made loading a large guide slow.
 */
export function loadFlowGraph(graph: Graph, input: FlowGraph): void {
  const model = dedupeFlowGraphFields(input);
  rememberStepRefOffsets(graph);
  const prefix = freshPrefix();
  const plans = new Map<string, FormPlan>();
  for (const n of model.nodes) {
    if (n.kind !== "step") continue;
    const publish = isPublishStep({ label: n.label, role: n.role, publish: n.publish, unpublish: n.unpublish });
    const unpublish = !publish && isUnpublishStep({ label: n.label, role: n.role, unpublish: n.unpublish });
    plans.set(n.id, { node: n, publish, unpublish, cards: [], projections: [], known: [] });
  }
  const loose: FlowGraphNode[] = [];
  for (const n of model.nodes) {
    if (n.kind === "step") continue;
    const plan = n.parentId !== undefined ? plans.get(n.parentId) : undefined;
    if (n.kind === "field") (plan ? plan.cards : loose).push(n);
    else if (!plan) continue;
    else if (n.kind === "field-projection") plan.projections.push(n);
    else plan.known.push(n);
  }
  const cells: Cell[] = [];
  const formCells = new Map<string, Node>();
  for (const plan of plans.values()) {
    const n = plan.node;
    const { rows, rowCount } = stackedRows(plan);
    const form = createFormNode(graph, {
      id: cellId(prefix, n.id),
      x: n.x,
      y: n.y,
      rowCount,
      title: n.label,
      publishLook: plan.publish || plan.unpublish,
      data: { logicalId: n.id, role: n.role, publish: plan.publish || n.publish === true, unpublish: plan.unpublish || n.unpublish === true },
    });
    cells.push(form);
    formCells.set(n.id, form);
    const children = rows.map((row, i) => {
      const cell = createRowNode(graph, rowSpec(prefix, row), { x: n.x + rowOffset(i).x, y: n.y + rowOffset(i).y }, String(form.id));
      cells.push(cell);
      return String(cell.id);
    });
    form.prop("children", children);
  }
  for (const e of model.edges) {
    const from = formCells.get(e.from);
    const to = formCells.get(e.to);
    if (!from || !to) continue;
    cells.push(
      graph.createEdge({
        id: cellId(prefix, e.id),
        shape: "edge",
        source: { cell: from.id, port: "right" },
        target: { cell: to.id, port: "left" },
        zIndex: 0,
        labels: edgeLabels(graph, e.label),
        attrs: edgeStyle(e.kind),
        data: { kind: e.kind, logicalId: e.id, fromLogicalId: e.from, toLogicalId: e.to, ...(e.label ? { label: e.label } : {}) },
      }),
    );
  }
  graph.resetCells(cells);
  for (const n of loose) rehomeFieldCard(graph, addRowNode(graph, rowSpec(prefix, n), { x: n.x, y: n.y }));
  for (const [id, form] of formCells) {
    if (plans.get(id)!.publish) layoutPublishRows(form);
    else layoutFormRows(form);
  }
  routeEdges(graph);
}

export interface FieldProfile {
  id: string;
  label?: string;
}

const isObject = (v: unknown): v is JsonObject => typeof v === "object" && v !== null && !Array.isArray(v);

export function isRequiredField(field: JsonObject): boolean {
  if (field.required === true) return true;
  return Array.isArray(field.rules) && field.rules.some((r) => isObject(r) && r.rule === "required");
}

export function refreshFieldCards(graph: Graph, document: JsonObject, profiles: readonly FieldProfile[]): void {
  const labels = new Map(profiles.map((p) => [p.id, p.label ?? p.id]));
  const defs = new Map<string, JsonObject>();
  const list = isObject(document) && Array.isArray(document.fields) ? document.fields : [];
  for (const f of list) if (isObject(f) && typeof f.fieldId === "string" && !defs.has(f.fieldId)) defs.set(f.fieldId, f);
  for (const card of fieldCards(graph)) {
    const fieldId = dataOf(card).fieldId;
    const field = fieldId !== undefined ? defs.get(fieldId) : undefined;
    if (!field || fieldId === undefined) continue;
    const label = typeof field.label === "string" ? field.label : fieldId;
    const shape = field.shape;
    const typeLabel =
      typeof field.uses === "string"
        ? (labels.get(field.uses) ?? field.uses)
        : isObject(shape) && typeof shape.kind === "string"
          ? shape.kind
          : "";
    writeRowTexts(graph, card, label, typeLabel);
    const required = isRequiredField(field);
    const changed = dataOf(card).required !== required;
    if (changed) patchData(card, { required });
    const dashed = card.attr("body/strokeDasharray") === OPTIONAL_DASH;
    if (changed || dashed === required) {
      card.attr("body", fieldCardStyle(required, card.attr("body/stroke") === canvasPalette.selectedStroke));
      forgetLook(card, "body");
    }
  }
}

export function refreshFormTitles(graph: Graph, document: JsonObject, guideId: string | null | undefined, selectedRole: string | null | undefined): void {
  const guide = findGuide(document, guideId ?? undefined);
  if (!guide) return;
  const steps = new Map<unknown, JsonObject>();
  for (const s of Array.isArray(guide.steps) ? guide.steps.filter(isObject) : []) if (!steps.has(s.id)) steps.set(s.id, s);
  for (const form of formNodes(graph)) {
    const formId = dataOf(form).logicalId;
    const step = steps.get(formId);
    if (!step || !Object.hasOwn(step, "label")) continue;
    const title = typeof step.label === "string" ? step.label : (formId ?? "");
    const role = step.op === "collect-fields" && typeof step.role === "string" ? step.role : undefined;
    writeFormTitle(graph, form, title);
    if (dataOf(form).role !== role) patchData(form, { role });
  }
  syncRoleChips(graph, document, guideId, selectedRole);
  routeEdges(graph);
}
