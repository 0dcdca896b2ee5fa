// Cell ids: every load takes a fresh prefix, so cells of an older load never clash with new ones.
import type { Graph } from "@antv/x6";

export const freshPrefix = (): string => "g" + Date.now().toString(36);

export function prefixOfId(id: string): string | undefined {
  const at = id.indexOf(":");
  return at < 0 ? undefined : id.slice(0, at);
}

/** The model id a cell id stands for: its load prefix ("g" up to the first ":") taken off. */
export function stripPrefix(id: string): string {
  return /^g[^:]*:/.test(id) ? id.slice(id.indexOf(":") + 1) : id;
}

export function graphIdPrefix(graph: Graph): string {
  // Walked in place: the graph's list of cells is copied on every call for it.
  const cells = graph.model.collection;
  for (let i = 0; i < cells.length; i += 1) {
    const p = prefixOfId(String(cells.at(i)?.id));
    if (p !== undefined) return p;
  }
  return freshPrefix();
}

export const cellId = (prefix: string, id: string): string => `${prefix}:${id}`;
