// After a command that the cells do not show yet (an editor's), only the cells of what it changed
// are brought to the document it gave: its forms, and the forms whose rows show a field it renamed.
import type { Graph } from "@antv/x6";
import type { FieldProfile } from "./load-graph.ts";
import { showFlowGraph, type WholeModel } from "./cell-patch.ts";
import { childFieldCards, childKnownRows, dataOf, fieldCards, findForm, formIdOf, formNodes, projections } from "./cells.ts";
import { documentToFlowGraph, findGuide, type FlowGraph, type JsonObject } from "./model.ts";
import { FIELD_NODE_PREFIX, fieldRowForms, flowGraphOutline, outlineAfter, sameOutline } from "../model/flow-graph.ts";
import { PlanPlaces } from "./plan-order.ts";
import type { FieldIndex } from "../model/fields.ts";
import type { Changed } from "../model/commands.ts";

/** What is known of the cells a patch starts from: the places they were last ordered by, the fields' index. */
export interface KnownCells {
  places?: KnownPlaces;
  fields?: FieldIndex;
}

export function patchChangedCells(
  graph: Graph,
  document: JsonObject,
  guideId: string | undefined,
  profiles: readonly FieldProfile[],
  changed: Changed,
  known: KnownCells = {},
): void {
  const forms = new Set(changed.forms);
  for (const fieldId of changed.fields) for (const formId of formsShowingField(graph, fieldId)) forms.add(formId);
  if (forms.size === 0) return;
  const labels = new Map(profiles.map((p) => [p.id, p.label ?? p.id]));
  const whole = wholeModel(document, guideId, labels, known.places);
  const part = flowGraphOfForms(graph, document, guideId, labels, forms, known.fields);
  // A row that may move to or from another form is placed by a redraw of every form.
  if (part) showFlowGraph(graph, part, forms, whole);
  else showFlowGraph(graph, whole.model());
}

/** The places a whole model gave its cells, with the guide it was made of. */
export interface KnownPlaces {
  guide: JsonObject | undefined;
  places: PlanPlaces;
}

/** The document's whole flow graph and the places of its cells, each made once when first asked for. */
export interface DocumentModel extends WholeModel {
  /** The places, once asked for. */
  knownPlaces(): KnownPlaces | undefined;
}

/** The places of `guide`, a guide in normal form, told from those of the normal guide `before` shows. */
function placesAfter(before: KnownPlaces | undefined, guide: JsonObject | undefined): PlanPlaces | undefined {
  if (!before?.guide || !guide) return undefined;
  if (sameOutline(before.guide, guide)) return before.places;
  const outline = outlineAfter(before.guide, before.places, guide);
  return outline && before.places.after(outline);
}

/** With `before`, the places are told from those of `before`. */
export function wholeModel(document: JsonObject, guideId: string | undefined, labels: ReadonlyMap<string, string>, before?: KnownPlaces): DocumentModel {
  const guide = findGuide(document, guideId);
  let model: FlowGraph | undefined;
  let places: PlanPlaces | undefined;
  return {
    model: () => (model ??= documentToFlowGraph(document, guideId, labels)),
    places: () => (places ??= placesAfter(before, guide) ?? PlanPlaces.ofOutline(flowGraphOutline(document, guideId))),
    knownPlaces: () => places && { guide, places },
  };
}

/**
 * The part of the document's flow graph that the forms `forms` give, when their cells can be brought
 * to it alone. A field's row stands in the first form that lists it, so while a field a form shows
 * or lists is listed by another form too, the whole graph is needed to tell where its row goes.
 */
export function flowGraphOfForms(
  graph: Graph,
  document: JsonObject,
  guideId: string | undefined,
  labels: ReadonlyMap<string, string>,
  forms: ReadonlySet<string>,
  fieldLookup?: FieldIndex,
): FlowGraph | undefined {
  const part = documentToFlowGraph(document, guideId, labels, forms, fieldLookup);
  // The fields the forms show now, and those they showed.
  const fields = new Set(part.nodes.flatMap((node) => (node.kind === "field" ? [node.id.slice(FIELD_NODE_PREFIX.length)] : [])));
  for (const id of forms) {
    const form = findForm(graph, id);
    for (const fieldId of form ? childFieldCards(form).map((row) => dataOf(row).fieldId) : []) if (fieldId) fields.add(fieldId);
  }
  const { byField, ambiguous } = fieldRowForms(document, guideId, fields);
  const elsewhere = (fieldId: string) => (byField.get(fieldId) ?? []).some((id) => !forms.has(id));
  return ambiguous || [...fields].some(elsewhere) ? undefined : part;
}

/** The forms holding the field's card or projection, and every form with known-value rows, which name fields too. */
function formsShowingField(graph: Graph, fieldId: string): string[] {
  const rows = [...fieldCards(graph), ...projections(graph)].filter((row) => dataOf(row).fieldId === fieldId);
  const withKnownRows = formNodes(graph).filter((form) => childKnownRows(form).length > 0);
  return [...rows.map((row) => formIdOf(row)), ...withKnownRows.map((form) => formIdOf(form))].filter((id): id is string => id !== undefined);
}
