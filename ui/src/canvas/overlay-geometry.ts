// Overlay rectangles: a node's box turned into the wrapper's coordinates through the graph's transform.
import type { Graph } from "@antv/x6";
import { overlayRect, type Rect } from "./geometry.ts";

export function toWrapperRect(graph: Graph, wrapper: HTMLElement, box: Rect, min: { width: number; height: number }): Rect {
  const origin = wrapper.getBoundingClientRect();
  const a = graph.localToClient(box.x, box.y);
  const b = graph.localToClient(box.x + box.width, box.y + box.height);
  return overlayRect({ x: a.x - origin.left, y: a.y - origin.top }, { x: b.x - origin.left, y: b.y - origin.top }, min);
}

export const sameRect = (a: Rect, b: Rect): boolean => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

export const rectStyle = (r: Rect) => ({ left: r.x, top: r.y, width: r.width, height: r.height });
