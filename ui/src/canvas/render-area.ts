// A large guide holds thousands of cells, and every frame that lays out their drawings costs more
// than a whole edit. Only cells in or near the view are drawn; the others are drawn as soon as the
// view comes close to them. An edge is drawn when the box around it meets that area, so an edge
// that crosses the view is there even when both its forms lie far outside.
import type { CellView, Graph, Rectangle } from "@antv/x6";

/** The part of the graph library's renderer that decides which cells are drawn. */
interface Scheduler {
  renderArea?: Rectangle;
  isUpdatable(view: CellView): boolean;
}

function drawEdgesByTheirBox(graph: Graph): void {
  // The graph library decides an edge by its two end cells alone; this decides it by the box around both.
  const scheduler = (graph.renderer as unknown as { schedule: Scheduler }).schedule;
  const byEnds = scheduler.isUpdatable.bind(scheduler);
  scheduler.isUpdatable = (view: CellView) => {
    const area = scheduler.renderArea;
    const cell = view.cell;
    if (!area || !cell.isEdge()) return byEnds(view);
    const source = cell.getSourceCell();
    const target = cell.getTargetCell();
    if (!source || !target) return byEnds(view);
    return area.isIntersectWithRect(source.getBBox().union(target.getBBox()));
  };
}

export function drawAroundView(graph: Graph): void {
  drawEdgesByTheirBox(graph);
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
