// Which forms an edge joins, whatever cell its ends are drawn to.
import type { Cell, Edge, Graph, Node } from "@antv/x6";
import { boxOf, dataOf, findForm, formNodes, kindOf, parentForm, stepRefChips } from "./cells.ts";
import { containsPoint, type Point } from "./geometry.ts";

/** A form, or the form of a field card; nothing else can end an edge. */
export function connectableForm(cell: Cell | null | undefined): Node | undefined {
  if (!cell || !cell.isNode()) return undefined;
  const kind = kindOf(cell);
  if (kind === "step") return cell;
  if (kind === "field") return parentForm(cell);
  return undefined;
}

export function edgeSourceForm(graph: Graph, edge: Edge): Node | undefined {
  return findForm(graph, dataOf(edge).fromLogicalId) ?? connectableForm(edge.getSourceCell());
}

export function edgeTargetForm(graph: Graph, edge: Edge): Node | undefined {
  const byId = findForm(graph, dataOf(edge).toLogicalId);
  if (byId) return byId;
  const target = edge.getTargetCell();
  if (target && kindOf(target) === "step-ref") return findForm(graph, dataOf(target).targetLogicalId);
  return connectableForm(target);
}

/** The form under a point; a step reference chip there stands for its target form. */
export function formAtPoint(graph: Graph, p: Point): Node | undefined {
  const form = formNodes(graph).find((f) => containsPoint(boxOf(f), p));
  if (form) return form;
  const chip = stepRefChips(graph).find((c) => containsPoint(boxOf(c), p));
  return chip ? findForm(graph, dataOf(chip).targetLogicalId) : undefined;
}
