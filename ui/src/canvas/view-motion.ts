// Moving the view: zoom steps, fitting the content and bringing a form into view.
import type { Graph } from "@antv/x6";
import { boxOf, findForm } from "./cells.ts";
import { centringTranslation, easeOutCubic, fitOptions, intersects, zoomAfterStep } from "./geometry.ts";
import { DEFAULT_ZOOM } from "./palette.ts";
import { followViewNow } from "./render-area.ts";

const SCROLL_MS = 220;

// A zoom by a button is one step: the drawn area follows it before the page paints. A fit, which
// leaves no drawing far behind, lets it follow in the next frame as a pan does.
export function zoomBy(graph: Graph, delta: number): void {
  graph.zoomTo(zoomAfterStep(graph.zoom(), delta));
  followViewNow(graph);
}

export function resetZoom(graph: Graph): void {
  graph.zoomTo(DEFAULT_ZOOM);
  followViewNow(graph);
}

/**
 * The box around every cell. Edges run straight between ports of nodes, so the nodes' box holds them
 * all; X6's own measure takes each edge through its ports, which on a large guide takes longer than
 * a frame.
 */
const cellsBox = (graph: Graph) => graph.model.getCellsBBox(graph.getNodes());

export function centreOnCells(graph: Graph): void {
  const centre = cellsBox(graph)?.getCenter() ?? { x: 0, y: 0 };
  graph.centerPoint(centre.x, centre.y);
}

/** The view of a new canvas: the first zoom, centred on the cells. */
export function resetView(graph: Graph): void {
  graph.zoomTo(DEFAULT_ZOOM);
  centreOnCells(graph);
  followViewNow(graph);
}

export function fitToScreen(graph: Graph): void {
  const box = cellsBox(graph);
  if (!box) {
    graph.zoomTo(DEFAULT_ZOOM);
    centreOnCells(graph);
    return;
  }
  // A copy: the graph writes the view's size into the options it is given, and a later fit would
  // keep fitting into that size after the canvas was resized.
  graph.zoomToRect(box, { ...fitOptions });
}

const prefersReducedMotion = (): boolean =>
  typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

/** Pans a form that is wholly out of view to the middle; returns a function that cancels the motion. */
export function scrollFormIntoView(graph: Graph, container: HTMLElement, formId: string): () => void {
  const form = findForm(graph, formId);
  if (!form) return () => {};
  const box = boxOf(form);
  const visible = graph.getGraphArea();
  if (intersects({ x: visible.x, y: visible.y, width: visible.width, height: visible.height }, box)) return () => {};
  const scale = graph.scale();
  const target = centringTranslation(box, { width: container.clientWidth, height: container.clientHeight }, { x: scale.sx, y: scale.sy });
  const start = graph.translate();
  if (Math.hypot(target.x - start.tx, target.y - start.ty) < 0.5) return () => {};
  if (prefersReducedMotion()) {
    graph.translate(target.x, target.y);
    return () => {};
  }
  const began = performance.now();
  let frame = 0;
  const step = (t: number) => {
    const progress = Math.min(1, (t - began) / SCROLL_MS);
    const e = easeOutCubic(progress);
    graph.translate(start.tx + (target.x - start.tx) * e, start.ty + (target.y - start.ty) * e);
    if (progress < 1) frame = requestAnimationFrame(step);
  };
  frame = requestAnimationFrame(step);
  return () => cancelAnimationFrame(frame);
}
