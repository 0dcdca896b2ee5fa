// Whether the cells already show a flow graph model: after a commit from the canvas the document
// passed back usually describes exactly what is drawn, and rebuilding thousands of cells to the
// same picture would cost seconds on a large guide.
import type { Graph, Node } from "@antv/x6";
import { childNodes, dataOf, firstLine, MODEL_KINDS, parentForm, titleOf, typeLabelOf } from "./cells.ts";
import { edgeLabelText } from "./cell-text.ts";
import { dedupeFlowGraphFields } from "./dedupeFields.ts";
import type { FlowGraph } from "./model.ts";

function nodeKey(node: Node): string {
  const d = dataOf(node);
  const parent = parentForm(node);
  const at = node.getPosition();
  const place = parent ? "" : `${at.x},${at.y}`;
  const text = d.kind === "step" ? titleOf(node) : `${firstLine(titleOf(node))}|${typeLabelOf(node)}`;
  return JSON.stringify([d.kind, d.logicalId, parent ? dataOf(parent).logicalId : null, place, text, d.role ?? null]);
}

/** Rows of a form in the order they stand. */
function rowOrder(form: Node): string {
  return [...childNodes(form)]
    .sort((a, b) => a.getPosition().y - b.getPosition().y)
    .map((c) => dataOf(c).logicalId)
    .join("\n");
}

export function graphShowsModel(graph: Graph, input: FlowGraph): boolean {
  const model = dedupeFlowGraphFields(input);
  const cells = graph.getNodes().filter((n) => MODEL_KINDS.includes(dataOf(n).kind ?? ""));
  if (cells.length !== model.nodes.length || graph.getEdges().length !== model.edges.length) return false;
  const drawn = new Set(cells.map(nodeKey));
  const rowsOf = new Map<string, { id: string; y: number }[]>();
  for (const n of model.nodes) {
    const text = n.kind === "step" ? n.label : `${n.label}|${n.typeLabel ?? ""}`;
    const place = n.parentId === undefined ? `${n.x},${n.y}` : "";
    const role = n.kind === "step" ? (n.role ?? null) : null;
    if (!drawn.has(JSON.stringify([n.kind, n.id, n.parentId ?? null, place, text, role]))) return false;
    if (n.parentId !== undefined) rowsOf.set(n.parentId, [...(rowsOf.get(n.parentId) ?? []), { id: n.id, y: n.y }]);
  }
  for (const form of cells.filter((c) => dataOf(c).kind === "step")) {
    const rows = (rowsOf.get(dataOf(form).logicalId ?? "") ?? []).sort((a, b) => a.y - b.y).map((r) => r.id);
    if (rows.join("\n") !== rowOrder(form)) return false;
  }
  const edges = new Set(
    graph.getEdges().map((e) => JSON.stringify([dataOf(e).fromLogicalId, dataOf(e).toLogicalId, dataOf(e).kind ?? "always", edgeLabelText(e) ?? ""])),
  );
  return model.edges.every((e) => edges.has(JSON.stringify([e.from, e.to, e.kind, e.label ?? ""])));
}
