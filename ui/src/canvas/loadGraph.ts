// Fills the canvas from a flow graph model and keeps the texts of its cells in step with the document.
import type { Graph, Node } from "@antv/x6";
import { dataOf, fieldCards, firstLine, formNodes, patchData, titleOf, typeLabelOf } from "./cells.ts";
import { cellId, freshPrefix } from "./cellIds.ts";
import { dedupeFlowGraphFields } from "./dedupeFields.ts";
import { rememberStepRefOffsets, routeEdges } from "./edgeRouting.ts";
import { rehomeFieldCard } from "./fieldPlacement.ts";
import { addFormNode, addRowNode } from "./formCells.ts";
import { findGuide, isPublishStep, isUnpublishStep, type FlowGraph, type FlowGraphNode, type JsonObject } from "./model.ts";
import { layoutFormRows, layoutPublishRows } from "./rowLayout.ts";
import { syncRoleChips } from "./roleChips.ts";
import { canvasPalette } from "./palette.ts";
import { edgeStyle, fieldCardStyle, OPTIONAL_DASH } from "./styles.ts";

function groupByParent(nodes: FlowGraphNode[], forms: Map<string, Node>): { grouped: Map<Node, FlowGraphNode[]>; loose: FlowGraphNode[] } {
  const grouped = new Map<Node, FlowGraphNode[]>();
  const loose: FlowGraphNode[] = [];
  for (const node of nodes) {
    const form = node.parentId !== undefined ? forms.get(node.parentId) : undefined;
    if (!form) {
      loose.push(node);
      continue;
    }
    grouped.set(form, [...(grouped.get(form) ?? []), node]);
  }
  for (const list of grouped.values()) list.sort((a, b) => a.y - b.y);
  return { grouped, loose };
}

const withoutPrefix = (id: string, prefix: string): string => (id.startsWith(prefix) ? id.slice(prefix.length) : id);

function knownFieldOf(node: FlowGraphNode): string | undefined {
  const known = node.known as JsonObject | undefined;
  const prefill = node.prefill as JsonObject | undefined;
  if (typeof known?.field === "string") return known.field;
  if (typeof prefill?.target === "string") return prefill.target;
  return undefined;
}

export function loadFlowGraph(graph: Graph, input: FlowGraph): void {
  const model = dedupeFlowGraphFields(input);
  rememberStepRefOffsets(graph);
  graph.batchUpdate(() => {
    graph.clearCells();
    const prefix = freshPrefix();
    const forms = new Map<string, Node>();
    const publishForms = new Set<Node>();
    for (const n of model.nodes) {
      if (n.kind !== "step") continue;
      const publish = isPublishStep({ label: n.label, role: n.role, publish: n.publish, unpublish: n.unpublish });
      const unpublish = !publish && isUnpublishStep({ label: n.label, role: n.role, unpublish: n.unpublish });
      const form = addFormNode(graph, {
        id: cellId(prefix, n.id),
        x: n.x,
        y: n.y,
        rowCount: n.fieldIds?.length ?? 0,
        title: n.label,
        publishLook: publish || unpublish,
        data: { logicalId: n.id, role: n.role, publish: publish || n.publish === true, unpublish: unpublish || n.unpublish === true },
      });
      forms.set(n.id, form);
      if (publish) publishForms.add(form);
    }
    const rowsOf = (kinds: string[]) => model.nodes.filter((n) => kinds.includes(n.kind));

    const fields = groupByParent(rowsOf(["field"]), forms);
    for (const [form, nodes] of fields.grouped) {
      nodes.forEach((n, i) => addRowNode(graph, fieldRow(prefix, n), { parent: form, index: i }));
      layoutFormRows(form);
    }
    for (const [form, nodes] of groupByParent(rowsOf(["field-projection"]), forms).grouped) {
      nodes.forEach((n, i) =>
        addRowNode(
          graph,
          {
            id: cellId(prefix, n.id),
            shape: "field-projection",
            label: n.label,
            typeLabel: n.typeLabel,
            data: { kind: "field-projection", logicalId: n.id, fieldId: withoutPrefix(n.id, `field-proj:${n.parentId}:`), required: n.required === true },
          },
          { parent: form, index: i },
        ),
      );
      layoutPublishRows(form);
    }
    for (const [form, nodes] of groupByParent(rowsOf(["known-show", "known-prefill"]), forms).grouped) {
      const base = (form.getChildren() ?? []).length;
      nodes.forEach((n, i) =>
        addRowNode(
          graph,
          {
            id: cellId(prefix, n.id),
            shape: n.kind === "known-prefill" ? "known-prefill" : "known-show",
            label: n.label,
            typeLabel: n.typeLabel,
            data: { kind: n.kind, logicalId: n.id, fieldId: knownFieldOf(n), known: n.known, prefill: n.prefill, required: false },
          },
          { parent: form, index: base + i },
        ),
      );
      // The model's y orders all rows of a form together, cards and known rows alike.
      for (const row of (form.getChildren() ?? []).filter((c): c is Node => c.isNode())) {
        const n = model.nodes.find((m) => cellId(prefix, m.id) === row.id);
        if (n) row.setPosition(row.getPosition({ relative: true }).x, n.y, { relative: true });
      }
      layoutFormRows(form);
    }
    for (const n of fields.loose) {
      const card = addRowNode(graph, fieldRow(prefix, n), { x: n.x, y: n.y });
      rehomeFieldCard(graph, card);
    }
    for (const form of formNodes(graph)) {
      if (publishForms.has(form)) layoutPublishRows(form);
      else layoutFormRows(form);
    }
    for (const e of model.edges) {
      const from = forms.get(e.from);
      const to = forms.get(e.to);
      if (!from || !to) continue;
      graph.addEdge({
        id: cellId(prefix, e.id),
        shape: "edge",
        source: { cell: from.id, port: "right" },
        target: { cell: to.id, port: "left" },
        zIndex: 0,
        labels: e.label ? [{ attrs: { label: { text: e.label } } }] : [],
        attrs: edgeStyle(e.kind),
        data: { kind: e.kind, logicalId: e.id, fromLogicalId: e.from, toLogicalId: e.to },
      });
    }
    routeEdges(graph);
  });
}

function fieldRow(prefix: string, n: FlowGraphNode) {
  return {
    id: cellId(prefix, n.id),
    shape: "field-card" as const,
    label: n.label,
    typeLabel: n.typeLabel,
    data: { kind: "field", logicalId: n.id, fieldId: withoutPrefix(n.id, "field:"), required: n.required === true },
  };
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
    if (titleOf(card) !== label) card.attr("label/text", label);
    if (typeLabelOf(card) !== typeLabel) card.attr("typeLabel/text", typeLabel);
    const required = isRequiredField(field);
    const changed = dataOf(card).required !== required;
    if (changed) patchData(card, { required });
    const dashed = card.attr("body/strokeDasharray") === OPTIONAL_DASH;
    if (changed || dashed === required) {
      card.attr("body", fieldCardStyle(required, card.attr("body/stroke") === canvasPalette.selectedStroke));
    }
  }
}

export function refreshFormTitles(graph: Graph, document: JsonObject, guideId: string | null | undefined, selectedRole: string | null | undefined): void {
  const guide = findGuide(document, guideId ?? undefined);
  if (!guide) return;
  const steps = Array.isArray(guide.steps) ? guide.steps.filter(isObject) : [];
  for (const form of formNodes(graph)) {
    const formId = dataOf(form).logicalId;
    const step = steps.find((s) => s.id === formId);
    if (!step || !Object.hasOwn(step, "label")) continue;
    const title = typeof step.label === "string" ? step.label : (formId ?? "");
    const role = step.op === "collect-fields" && typeof step.role === "string" ? step.role : undefined;
    if (firstLine(titleOf(form)) !== title) form.attr("label/text", title);
    if (dataOf(form).role !== role) patchData(form, { role });
  }
  syncRoleChips(graph, document, guideId, selectedRole);
  routeEdges(graph);
}
