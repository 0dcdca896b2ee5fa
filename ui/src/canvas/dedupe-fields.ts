import type { FlowGraph, FlowGraphNode } from "./model.ts";

/**
 * One node per id, in the order ids first appear. A later node replaces an earlier one, except that
 * a field row only replaces a loose one: a field both inside a form and loose stays inside.
 */
export function dedupeFlowGraphFields(model: FlowGraph): FlowGraph {
  const byId = new Map<string, FlowGraphNode>();
  for (const node of model.nodes) {
    const earlier = byId.get(node.id);
    if (earlier && node.kind === "field" && !(earlier.parentId === undefined && node.parentId !== undefined)) continue;
    byId.set(node.id, node);
  }
  return { nodes: [...byId.values()], edges: model.edges };
}
