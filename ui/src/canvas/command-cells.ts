// After a command that the cells do not show yet (an editor's), only the cells of what it changed
// are brought to the document it gave: its forms, and the forms whose rows show a field it renamed.
import type { Graph } from "@antv/x6";
import type { FieldProfile } from "./load-graph.ts";
import { showFlowGraph } from "./cell-patch.ts";
import { childKnownRows, dataOf, fieldCards, formIdOf, formNodes, projections } from "./cells.ts";
import { documentToFlowGraph, type JsonObject } from "./model.ts";
import type { Changed } from "../model/commands.ts";

export function patchChangedCells(graph: Graph, document: JsonObject, guideId: string | undefined, profiles: readonly FieldProfile[], changed: Changed): void {
  const forms = new Set(changed.forms);
  for (const fieldId of changed.fields) for (const formId of formsShowingField(graph, fieldId)) forms.add(formId);
  if (forms.size === 0) return;
  const labels = new Map(profiles.map((p) => [p.id, p.label ?? p.id]));
  showFlowGraph(graph, documentToFlowGraph(document, guideId, labels), [...forms]);
}

/** The forms holding the field's card or projection, and every form with known-value rows, which name fields too. */
function formsShowingField(graph: Graph, fieldId: string): string[] {
  const rows = [...fieldCards(graph), ...projections(graph)].filter((row) => dataOf(row).fieldId === fieldId);
  const withKnownRows = formNodes(graph).filter((form) => childKnownRows(form).length > 0);
  return [...rows.map((row) => formIdOf(row)), ...withKnownRows.map((form) => formIdOf(form))].filter((id): id is string => id !== undefined);
}
