// The rules by which the user joins forms: which ends a new edge may take, what a drop does, and
// where a form is made when an edge is dropped on empty canvas.
import { Rectangle, Util, type Cell, type CellView, type Edge, type Graph, type Node } from "@antv/x6";
import { dataOf, formNodes, patchData, titleOf } from "./cells.ts";
import { cellId, graphIdPrefix, prefixOfId } from "./cell-ids.ts";
import { connectableForm, edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { hasEdgeBetween } from "./edge-pairs.ts";
import { rememberStepRefOffsets, routeEdges } from "./edge-routing.ts";
import { edgeLabelText, writeEdgeLabel } from "./cell-text.ts";
import { removeFormsNotIn } from "./field-placement.ts";
import { addFormNode } from "./form-cells.ts";
import { findGuide, newUuid, nextUnnamedFormLabel, type JsonObject } from "./model.ts";
import { nodesMeeting } from "./node-grid.ts";
import { FORM_MIN_HEIGHT, FORM_WIDTH } from "./palette.ts";
import { connectForms, execute, type Command } from "../model/commands.ts";
import { connectToNewForm, moveEdgeEnd } from "../model/commands/edges.ts";
import { findFormBox } from "../model/guide.ts";

export type EdgeKind = "always" | "choice";

/** The label a choice loop back to its own form gets when it has none. */
export const SELF_LOOP_LABEL = "Save draft";

export function validateConnection(graph: Graph, editable: boolean, edgeKind: EdgeKind, sourceCell: Cell | null, targetCell: Cell | null): boolean {
  if (!editable) return false;
  if (!targetCell) return true;
  const source = connectableForm(sourceCell);
  const target = connectableForm(targetCell);
  if (!source || !target) return false;
  if (source === target) return edgeKind === "choice" && !hasEdgeBetween(graph, source, source);
  return !hasEdgeBetween(graph, source, target);
}

// How far a node's drawing reaches past its box: the ports sit on its edges.
const DRAWING_REACH = 16;

/**
 * A dragged edge end snaps to the nearest node or port around the pointer, which the graph library
 * finds by measuring the drawing of every cell at each pointer move. The nodes whose boxes come
 * near the pointer are found first and measured alone, the same way.
 */
export function snapAmongNearbyNodes(graph: Graph): void {
  const renderer = graph.renderer;
  const inArea = renderer.findViewsInArea.bind(renderer);
  renderer.findViewsInArea = (rect, options = {}) => {
    if (!options.nodeOnly) return inArea(rect, options);
    const area = Rectangle.create(rect);
    const near = nodesMeeting(graph, area.clone().inflate(DRAWING_REACH));
    return near.flatMap((node): CellView[] => {
      const view = graph.findViewByCell(node);
      if (!view) return [];
      const drawn = Util.getBBox(view.container as SVGElement, { target: graph.view.stage });
      if (drawn.width === 0) drawn.inflate(1, 0);
      else if (drawn.height === 0) drawn.inflate(0, 1);
      return (options.strict ? area.containsRect(drawn) : area.isIntersectWithRect(drawn)) ? [view] : [];
    });
  };
}

export function createFormAtPoint(graph: Graph, x: number, y: number, source: Node | undefined): Node {
  const formId = newUuid();
  const prefix = (source && prefixOfId(String(source.id))) ?? graphIdPrefix(graph);
  return addFormNode(graph, {
    id: cellId(prefix, formId),
    x: x - FORM_WIDTH / 2,
    y: y - FORM_MIN_HEIGHT / 2,
    title: nextUnnamedFormLabel(formNodes(graph).map(titleOf)),
    data: { logicalId: formId, role: "Starter" },
  });
}

/** Attaches an accepted edge between its forms, naming them on the edge so routing keeps them. */
export function attachBetween(graph: Graph, edge: Edge, source: Node, target: Node): void {
  patchData(edge, { fromLogicalId: dataOf(source).logicalId, toLogicalId: dataOf(target).logicalId });
  if (source === target && !edgeLabelText(edge)?.trim()) {
    writeEdgeLabel(graph, edge, SELF_LOOP_LABEL);
  }
  edge.setSource({ cell: source.id, port: "right" });
  edge.setTarget({ cell: target.id, port: "left" });
  edge.setZIndex(0);
  routeEdges(graph);
}

function droppedPoint(edge: Edge): { x: number; y: number } | undefined {
  const t = edge.getTarget() as { x?: unknown; y?: unknown; cell?: unknown };
  if (t.cell !== undefined) return undefined;
  return typeof t.x === "number" && typeof t.y === "number" ? { x: t.x, y: t.y } : undefined;
}

/** Decides a dropped new edge; a form is made where it lands on empty canvas. */
export function validateNewEdge(graph: Graph, edge: Edge): boolean {
  const source = connectableForm(edge.getSourceCell());
  if (!source) return false;
  let target = connectableForm(edge.getTargetCell()) ?? edgeTargetForm(graph, edge);
  const kind = dataOf(edge).kind ?? "always";
  if (target) {
    if (source === target && kind !== "choice") return false;
    if (hasEdgeBetween(graph, source, target, edge)) return false;
  } else {
    const point = droppedPoint(edge);
    if (!point) return false;
    target = createFormAtPoint(graph, point.x, point.y, source);
  }
  attachBetween(graph, edge, source, target);
  return true;
}

const kindOfEdge = (edge: Edge): EdgeKind => (dataOf(edge).kind === "choice" ? "choice" : "always");

/**
 * What the document gains for a new edge the canvas has attached: the edge, and the form made for
 * it when it was dropped on empty canvas. Nothing when its source is not a form of the document.
 */
export function connectCommand(graph: Graph, document: JsonObject, guideId: string | undefined, edge: Edge): Command | undefined {
  const target = edgeTargetForm(graph, edge);
  const from = dataOf(edgeSourceForm(graph, edge)).logicalId;
  const to = dataOf(target).logicalId;
  const guide = findGuide(document, guideId);
  if (!target || !from || !to || !guide || !findFormBox(guide, from)) return undefined;
  if (findFormBox(guide, to)) return connectForms(from, to, kindOfEdge(edge), edgeLabelText(edge));
  const at = target.getPosition();
  return connectToNewForm(from, to, titleOf(target), at.x, at.y, kindOfEdge(edge));
}

/**
 * Moves an end of `edge`, which joined the forms `was.from` and `was.to`, so that it runs from
 * `source` to `target`, when the rules let it; answers what the document gains, or nothing when the
 * edge is to go back as it was.
 */
export function moveEdgeEndOnto(
  graph: Graph,
  document: JsonObject,
  guideId: string | undefined,
  edge: Edge,
  ends: { source: Node | undefined; target: Node | undefined },
  was: { from?: string; to?: string; kind?: string },
): Command | undefined {
  const { source, target } = ends;
  const from = dataOf(source).logicalId;
  const to = dataOf(target).logicalId;
  if (!source || !target || !from || !to || (from === was.from && to === was.to)) return undefined;
  if ((source === target && (was.kind ?? "always") !== "choice") || hasEdgeBetween(graph, source, target, edge)) return undefined;
  rememberStepRefOffsets(graph);
  attachBetween(graph, edge, source, target);
  const command = moveEdgeEnd(was.from ?? "", was.to ?? "", from, to, edgeLabelText(edge));
  // A form the edge was all the user had given (one made where an edge was dropped) leaves the
  // document, and so the canvas, with it.
  removeFormsNotIn(graph, execute(document, command, guideId).document, guideId, [was.from, was.to]);
  return command;
}
