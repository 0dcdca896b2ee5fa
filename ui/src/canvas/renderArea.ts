// A large guide holds thousands of cells, and every frame that lays out their drawings costs more
// than a whole edit. Only cells in or near the view are drawn; the others are drawn as soon as the
// view comes close to them.
import type { Graph } from "@antv/x6";

export function drawAroundView(graph: Graph): void {
  const update = () => {
    const view = graph.getGraphArea();
    // One view's width and height on every side, so a pan never shows a cell being drawn and an
    // edge to a form just off the view is there.
    graph.renderer.setRenderArea(view.inflate(view.width, view.height));
  };
  graph.on("translate", update);
  graph.on("scale", update);
  graph.on("resize", update);
  update();
}
