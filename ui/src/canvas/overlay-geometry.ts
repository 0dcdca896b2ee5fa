// Overlay rectangles: a node's box turned into the wrapper's coordinates through the graph's
// transform. The graph's drawing fills the wrapper from its top left corner, so no layout is read:
// reading one right after the cells changed would make the browser lay out the page twice a frame.
import type { Graph } from "@antv/x6";
import { overlayRect, type Rect } from "./geometry.ts";

export function toWrapperRect(graph: Graph, box: Rect, min: { width: number; height: number }): Rect {
  const a = graph.localToGraph(box.x, box.y);
  const b = graph.localToGraph(box.x + box.width, box.y + box.height);
  return overlayRect({ x: a.x, y: a.y }, { x: b.x, y: b.y }, min);
}

export const sameRect = (a: Rect, b: Rect): boolean => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

export const rectStyle = (r: Rect) => ({ left: r.x, top: r.y, width: r.width, height: r.height });
