// Auto layout of a guide's FormBoxes with ELK's layered algorithm, left to right. Row nodes take no
// part: their positions are relative to their FormBox, so they move with it.

import type { ELK, ElkNode } from "elkjs/lib/elk.bundled.js";
import type { FlowGraph, FlowGraphNode } from "./flow-graph.ts";

const ROW_KINDS = new Set<FlowGraphNode["kind"]>(["field", "field-projection", "known-show", "known-prefill"]);

const LAYOUT_OPTIONS = {
  "elk.algorithm": "layered",
  "elk.direction": "RIGHT",
  "elk.spacing.nodeNode": "96",
  "elk.layered.spacing.nodeNodeBetweenLayers": "160",
  "elk.padding": "[top=40,left=40,bottom=40,right=40]",
};

export type LayoutEngine = Pick<ELK, "layout">;
export type AutoLayout = (graph: FlowGraph) => Promise<FlowGraph>;

// ELK on the calling thread, for where no worker can run it. It is most of the script's weight and
// only this action uses it, so it is fetched as a chunk of its own when the first layout asks for it.
export const loadElk = (): Promise<LayoutEngine> =>
  import("elkjs/lib/elk.bundled.js").then(({ default: Elk }) => new Elk());

/**
 * A layout function with one engine of its own, loaded on its first call. A load that fails rejects
 * that call with the loader's error and is tried again on the next one.
 */
export function createAutoLayout(load: () => Promise<LayoutEngine> = loadElk): AutoLayout {
  let engine: Promise<LayoutEngine> | undefined;
  const ready = () =>
    (engine ??= load().catch((reason: unknown) => {
      engine = undefined;
      throw reason;
    }));
  return async (graph) => {
    if (graph.nodes.length === 0) return graph;
    const laid = await (await ready()).layout(elkGraph(graph));
    const placed = new Map((laid.children ?? []).map((child) => [child.id, { x: child.x ?? 0, y: child.y ?? 0 }]));
    return {
      nodes: graph.nodes.map((node) => {
        const position = node.kind === "field" ? undefined : placed.get(node.id);
        return position ? { ...node, ...position } : node;
      }),
      edges: graph.edges,
    };
  };
}

function elkGraph(graph: FlowGraph): ElkNode {
  const children = graph.nodes
    .filter((node) => !ROW_KINDS.has(node.kind))
    .map((node) => ({ id: node.id, width: node.kind === "step" ? 220 : 160, height: node.kind === "step" ? 140 : 48 }));
  const edges = graph.edges.map((edge, index) => ({
    id: edge.id || `edge-${index}`,
    sources: [edge.from],
    targets: [edge.to],
  }));
  return { id: "root", layoutOptions: LAYOUT_OPTIONS, children, edges };
}
