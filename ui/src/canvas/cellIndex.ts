// Lookups by kind and id, kept per graph and rebuilt only after cells were added, removed or
// re-labelled, so scans over the canvas stay linear in its size.
import type { Graph, Node } from "@antv/x6";

export interface CellIndex {
  byKind: Map<string, Node[]>;
  formById: Map<string, Node>;
  firstCardByField: Map<string, Node>;
}

const indexes = new WeakMap<Graph, { index: CellIndex | undefined }>();

function build(graph: Graph): CellIndex {
  const byKind = new Map<string, Node[]>();
  const formById = new Map<string, Node>();
  const firstCardByField = new Map<string, Node>();
  for (const node of graph.getNodes()) {
    const data = node.getData() as { kind?: unknown; logicalId?: unknown; fieldId?: unknown } | undefined;
    const kind = typeof data?.kind === "string" ? data.kind : "";
    const list = byKind.get(kind);
    if (list) list.push(node);
    else byKind.set(kind, [node]);
    if (kind === "step" && typeof data?.logicalId === "string" && data.logicalId !== "" && !formById.has(data.logicalId)) {
      formById.set(data.logicalId, node);
    }
    if (kind === "field" && typeof data?.fieldId === "string" && data.fieldId !== "" && !firstCardByField.has(data.fieldId)) {
      firstCardByField.set(data.fieldId, node);
    }
  }
  return { byKind, formById, firstCardByField };
}

export function cellIndex(graph: Graph): CellIndex {
  let slot = indexes.get(graph);
  if (!slot) {
    const created: { index: CellIndex | undefined } = { index: undefined };
    const stale = () => (created.index = undefined);
    graph.on("cell:added", stale);
    graph.on("cell:removed", stale);
    graph.on("cell:change:data", stale);
    graph.on("model:reseted", stale);
    indexes.set(graph, created);
    slot = created;
  }
  slot.index ??= build(graph);
  return slot.index;
}
