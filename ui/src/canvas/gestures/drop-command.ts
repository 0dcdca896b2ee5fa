// What the document gains from a drop: the rows of the forms it touched, read off the cells once the
// placement rules have settled them, and the forms the canvas tidied away.
import type { Graph, Node } from "@antv/x6";
import { dataOf, formIdOf, kindOf } from "../cells.ts";
import { exportForms } from "../export-graph.ts";
import { findGuide, formBoxesOf, type FlowGraphNode, type JsonObject } from "../model.ts";
import { moveForm, type Command } from "../../model/commands.ts";
import { inTurn } from "../../model/commands/in-turn.ts";
import { placeRows, removeEmptyForms } from "../../model/commands/rows.ts";
import { stepId } from "../../model/guide.ts";
import { textsOf } from "../../model/json.ts";

const PROJECTION_PREFIX = "field-proj:";

/**
 * The forms that hold a row the user is dropping, by the document (a projection names its own form
 * until it is placed in another): asked before the rows are settled.
 */
export function formsHolding(document: JsonObject, guideId: string | undefined, row: Node): string[] {
  const { kind, fieldId, logicalId } = dataOf(row);
  if (!fieldId) return [];
  if (kind === "field") {
    const guide = findGuide(document, guideId);
    return (guide ? formBoxesOf(guide) : []).filter((box) => textsOf(box.fields).includes(fieldId)).flatMap((box) => stepId(box) ?? []);
  }
  const suffix = `:${fieldId}`;
  if (kind === "field-projection" && logicalId?.startsWith(PROJECTION_PREFIX) && logicalId.endsWith(suffix)) {
    return [logicalId.slice(PROJECTION_PREFIX.length, logicalId.length - suffix.length)];
  }
  return [];
}

/**
 * The forms a dropped row may have changed, with their rows as they now stand: those that `held` it,
 * the one it is in, and the Publish form it was projected into. Read before empty forms are tidied
 * away, so that a form the row left empty is written empty, and goes.
 */
export function settledRows(graph: Graph, row: Node, held: readonly string[], publishFormId?: string): FlowGraphNode[] {
  const now = graph.hasCell(row) ? formIdOf(row) : undefined;
  return exportForms(graph, [...held, ...(now ? [now] : []), ...(publishFormId ? [publishFormId] : [])]);
}

/** The command of a drop of `node`: a form moved, or the rows `rows` placed; `removed` names the forms tidied away. */
export function dropCommand(node: Node, rows: readonly FlowGraphNode[] | undefined, removed: readonly string[]): Command | undefined {
  const tidy = removed.length > 0 ? [removeEmptyForms(removed)] : [];
  const formId = kindOf(node) === "step" ? dataOf(node).logicalId : undefined;
  const at = node.getPosition();
  const made = formId ? moveForm(formId, at.x, at.y) : rows ? placeRows(rows) : undefined;
  if (!made) return tidy[0];
  return tidy.length > 0 ? inTurn(`${made.name} and removeEmptyForms`, [made, ...tidy]) : made;
}
