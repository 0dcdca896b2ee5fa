// Adding cells to a graph in one step. X6 keeps its cells sorted by z-order and sorts all of them
// again after each cell it adds, even within one call; here they are appended and sorted once, or
// not at all when a later pass puts every cell in order (the steps of a load).
import type { Cell, Graph } from "@antv/x6";

export function addCells(graph: Graph, cells: readonly Cell[], { sort = true }: { sort?: boolean } = {}): void {
  if (cells.length === 0) return;
  graph.addCell([...cells], { sort: false });
  if (sort) graph.model.collection.sort();
}
