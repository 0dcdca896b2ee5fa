// Fills the canvas from a flow graph model and keeps the texts of its cells in step with the document.
import type { Cell, Graph } from "@antv/x6";
import { dataOf, fieldCards, formNodes, partAttrs, patchData } from "./cells.ts";
import { writeFormTitle, writeRowTexts } from "./cell-text.ts";
import { freshPrefix } from "./cell-ids.ts";
import { planCells, type CellPlan } from "./cell-plan.ts";
import { dedupeFlowGraphFields } from "./dedupe-fields.ts";
import { rememberStepRefOffsets, routeEdges } from "./edge-routing.ts";
import { rehomeFieldCard } from "./field-placement.ts";
import { addRowNode, createEdgeCell, createFormCells } from "./form-cells.ts";
import { findGuide, type FlowGraph, type JsonObject } from "./model.ts";
import { fieldIndex } from "../model/fields.ts";
import { layoutFormRows, layoutPublishRows } from "./row-layout.ts";
import { syncRoleChips } from "./role-chips.ts";
import { canvasPalette } from "./palette.ts";
import { forgetLook } from "./style-cache.ts";
import { fieldCardStyle, OPTIONAL_DASH } from "./styles.ts";

/**
 * Builds every cell with its final place and size first and adds them in one step: X6 redraws a
 * node at once for each move or resize, which made loading a large guide slow.
 */
export function loadFlowGraph(graph: Graph, input: FlowGraph): void {
  const model = dedupeFlowGraphFields(input);
  rememberStepRefOffsets(graph);
  const plan = planCells(model, freshPrefix());
  const cells: Cell[] = [];
  for (const form of plan.forms) cells.push(...createFormCells(graph, form));
  for (const spec of plan.edges) cells.push(createEdgeCell(graph, spec));
  graph.resetCells(cells);
  for (const { spec, x, y } of plan.loose) rehomeFieldCard(graph, addRowNode(graph, spec, { x, y }));
  layoutForms(graph, plan);
  routeEdges(graph);
}

/** Stacks the rows of every planned form again, as a load ends with. */
export function layoutForms(graph: Graph, plan: CellPlan): void {
  for (const { form: spec, publish } of plan.forms) {
    const form = graph.getCellById(spec.id);
    if (!form?.isNode()) continue;
    if (publish) layoutPublishRows(form);
    else layoutFormRows(form);
  }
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

export function refreshFieldCards(graph: Graph, document: JsonObject, profiles: readonly FieldProfile[], cards = fieldCards(graph), defs = fieldIndex(document)): void {
  const labels = new Map(profiles.map((p) => [p.id, p.label ?? p.id]));
  for (const card of cards) {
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
    const body = partAttrs(card, "body");
    const dashed = body?.strokeDasharray === OPTIONAL_DASH;
    if (changed || dashed === required) {
      card.attr("body", fieldCardStyle(required, body?.stroke === canvasPalette.selectedStroke));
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
