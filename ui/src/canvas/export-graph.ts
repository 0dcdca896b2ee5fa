// Reads the canvas back into a flow graph model, which the editing model writes into the document.
import type { Edge, Graph, Node } from "@antv/x6";
import { childNodes, dataOf, findForm, firstLine, isPublishNode, MODEL_KINDS, parentForm, ROW_KINDS, titleOf, typeLabelOf } from "./cells.ts";
import { stripPrefix } from "./cell-ids.ts";
import { edgeLabelText } from "./cell-text.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { normalizeGraphState } from "./field-placement.ts";
import type { FlowGraph, FlowGraphEdge, FlowGraphNode, JsonObject } from "./model.ts";

/** Runs the placement rules, logging rather than failing, so a gesture always goes on. */
export function safeNormalizeGraphState(graph: Graph, document: JsonObject, guideId: string | null | undefined, dropped?: Node): void {
  try {
    normalizeGraphState(graph, document, guideId, dropped);
  } catch (error) {
    console.error("normalizeGraphState failed", error);
  }
}

const logicalIdOf = (cell: Node | Edge): string => dataOf(cell).logicalId || stripPrefix(String(cell.id));

function fieldIdOfChild(child: Node, formId: string): string {
  const own = dataOf(child).fieldId;
  if (own) return own;
  const id = stripPrefix(String(child.id));
  for (const p of [`field-proj:${formId}:`, "field:"]) if (id.startsWith(p)) return id.slice(p.length);
  return id;
}

function exportNode(node: Node): FlowGraphNode {
  const data = dataOf(node);
  const kind = (data.kind ?? "step") as FlowGraphNode["kind"];
  const id = logicalIdOf(node);
  const isForm = kind === "step";
  // A form's whole title is its label: cutting it at a line break would shorten a stored label.
  const text = isForm ? titleOf(node) : firstLine(titleOf(node));
  const parent = parentForm(node);
  const at = node.getPosition(parent ? { relative: true } : {});
  const out: FlowGraphNode = { id, kind, label: text || id, x: at.x, y: at.y };
  const typeLabel = typeLabelOf(node);
  if (typeLabel) out.typeLabel = typeLabel;
  if (ROW_KINDS.includes(kind)) out.required = data.required === true;
  if (isForm) {
    const role = typeof data.role === "string" ? data.role.trim() : "";
    if (role) out.role = role;
    out.publish = data.publish === true;
    out.unpublish = data.unpublish === true;
    const childKind = isPublishNode(node) ? "field-projection" : "field";
    out.fieldIds = childNodes(node)
      .filter((c) => dataOf(c).kind === childKind)
      .map((c) => fieldIdOfChild(c, id));
  }
  if (parent) out.parentId = logicalIdOf(parent);
  if (data.known !== undefined) out.known = data.known;
  if (data.prefill !== undefined) out.prefill = data.prefill;
  return out;
}

function endId(form: Node | undefined, fallback: string | undefined, cell: unknown): string {
  if (form) return logicalIdOf(form);
  if (fallback) return fallback;
  return typeof cell === "string" ? stripPrefix(cell) : "";
}

function exportEdge(graph: Graph, edge: Edge): FlowGraphEdge {
  const data = dataOf(edge);
  const out: FlowGraphEdge = {
    id: logicalIdOf(edge),
    from: endId(edgeSourceForm(graph, edge), data.fromLogicalId, edge.getSourceCellId()),
    to: endId(edgeTargetForm(graph, edge), data.toLogicalId, edge.getTargetCellId()),
    kind: data.kind ?? "always",
  };
  const label = edgeLabelText(edge);
  if (label !== undefined) out.label = label;
  return out;
}

export function exportFlowGraph(graph: Graph, document: JsonObject, guideId: string | null | undefined, dropped?: Node): FlowGraph {
  safeNormalizeGraphState(graph, document, guideId, dropped);
  // In the order of the graph's cells, which a redraw keeps as a load makes it; X6's own lists of
  // nodes and edges hold them in the order they were added.
  const cells = graph.getCells();
  return {
    nodes: cells.filter((c): c is Node => c.isNode() && MODEL_KINDS.includes(dataOf(c).kind ?? "step")).map(exportNode),
    edges: cells.filter((c): c is Edge => c.isEdge()).map((e) => exportEdge(graph, e)),
  };
}

/** The forms `formIds` that are on the canvas, each with its rows, read as exportFlowGraph reads them. */
export function exportForms(graph: Graph, formIds: Iterable<string>): FlowGraphNode[] {
  const nodes: FlowGraphNode[] = [];
  for (const id of new Set(formIds)) {
    const form = findForm(graph, id);
    if (!form) continue;
    nodes.push(exportNode(form));
    for (const row of childNodes(form)) if (ROW_KINDS.includes(dataOf(row).kind ?? "")) nodes.push(exportNode(row));
  }
  return nodes;
}
