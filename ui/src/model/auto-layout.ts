// Auto layout of a guide's FormBoxes with ELK's layered algorithm, left to right. Row nodes take no
// part: their positions are relative to their FormBox, so they move with it.

import ELK from "elkjs/lib/elk.bundled.js";
import type { FlowGraph, FlowGraphNode } from "./flow-graph.ts";

const ROW_KINDS = new Set<FlowGraphNode["kind"]>(["field", "field-projection", "known-show", "known-prefill"]);

const LAYOUT_OPTIONS = {
  "elk.algorithm": "layered",
  "elk.direction": "RIGHT",
  "elk.spacing.nodeNode": "96",
  "elk.layered.spacing.nodeNodeBetweenLayers": "160",
  "elk.padding": "[top=40,left=40,bottom=40,right=40]",
};

// One instance for the page, made when the model loads; the bundled build needs no worker.
const elk = new ELK();

export async function autoLayout(graph: FlowGraph): Promise<FlowGraph> {
  if (graph.nodes.length === 0) return graph;
  const children = graph.nodes
    .filter((node) => !ROW_KINDS.has(node.kind))
    .map((node) => ({ id: node.id, width: node.kind === "step" ? 220 : 160, height: node.kind === "step" ? 140 : 48 }));
  const edges = graph.edges.map((edge, index) => ({
    id: edge.id || `edge-${index}`,
    sources: [edge.from],
    targets: [edge.to],
  }));
  const laid = await elk.layout({ id: "root", layoutOptions: LAYOUT_OPTIONS, children, edges });
  const placed = new Map((laid.children ?? []).map((child) => [child.id, { x: child.x ?? 0, y: child.y ?? 0 }]));
  return {
    nodes: graph.nodes.map((node) => {
      const position = node.kind === "field" ? undefined : placed.get(node.id);
      return position ? { ...node, ...position } : node;
    }),
    edges: graph.edges,
  };
}
