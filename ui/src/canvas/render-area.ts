// A large guide holds thousands of cells, and every frame that lays out their drawings costs more
// than a whole edit. Only cells in or near the view are drawn; the others are drawn as soon as the
// view comes close to them. An edge is drawn when the box around it meets that area, so an edge
// that crosses the view is there even when both its forms lie far outside.
import type { Cell, CellView, Graph, Rectangle } from "@antv/x6";

interface ViewItem {
  flag: number;
  state: number;
}

/** The part of the graph library's renderer that decides which cells are drawn. */
interface Scheduler {
  renderArea?: Rectangle;
  views: Record<string, (ViewItem & { view: CellView; options?: unknown }) | undefined>;
  queue: { flushJobsSync(): void };
  isUpdatable(view: CellView): boolean;
  renderViewInArea(view: CellView, flag: number, options?: unknown): void;
  requestViewUpdate(view: CellView, flag: number, options: unknown, priority: number, flush: boolean): void;
  getRenderPriority(view: CellView): number;
  flush(): void;
  flushWaitingViews(): void;
}

/** The renderer's state of a view it has put off drawing until it comes into the area. */
const WAITING = 2;

const schedulerOf = (graph: Graph) => (graph.renderer as unknown as { schedule: Scheduler }).schedule;

function keepPutOffWork(graph: Graph): void {
  // The renderer remembers only the newest request of a view it puts off, so a form restyled while
  // out of the area lost its first drawing and was never drawn at all: every put-off request is
  // kept until the view is drawn.
  const scheduler = schedulerOf(graph);
  const putOff = new WeakMap<ViewItem, number>();
  const renderInArea = scheduler.renderViewInArea.bind(scheduler);
  scheduler.renderViewInArea = (view, flag, options) => {
    const item = scheduler.views[view.cell.id];
    const owed = item ? (putOff.get(item) ?? 0) : 0;
    renderInArea(view, flag | owed, options);
    if (!item) return;
    if (item.state === WAITING) {
      putOff.set(item, flag | owed);
      item.flag = flag | owed;
    } else putOff.delete(item);
  };
}

function drawEdgesByTheirBox(graph: Graph): void {
  // The graph library decides an edge by its two end cells alone; this decides it by the box around both.
  const scheduler = schedulerOf(graph);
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

function drawOnlyWhatComesNear(graph: Graph): void {
  // Each move of the view asked the renderer to reconsider every view it had put off, thousands on a
  // large guide, each in a job of its own that mostly put it off again; only those the new area
  // meets are asked now.
  const scheduler = schedulerOf(graph);
  scheduler.flushWaitingViews = () => {
    for (const item of Object.values(scheduler.views)) {
      if (item?.state !== WAITING || !scheduler.isUpdatable(item.view)) continue;
      scheduler.requestViewUpdate(item.view, item.flag, item.options, scheduler.getRenderPriority(item.view), false);
    }
    scheduler.flush();
  };
}

/**
 * Draws now what the renderer would draw when the page is next idle: what a step of a load added is
 * then on the page in the frame that follows it, and the renderer's work is not left to compete with
 * the next step.
 */
export function drawNow(graph: Graph): void {
  schedulerOf(graph).queue.flushJobsSync();
}

const MARGIN_EVENT = "render-area:margin";

/**
 * Until the answered function is called, the view alone is drawn: a guide that arrives in steps is on
 * the page sooner when the cells around the view, there for a pan to come, are drawn after it, while
 * the page is idle.
 */
export function drawViewAlone(graph: Graph): () => void {
  graph.trigger(MARGIN_EVENT, { around: false });
  let done = false;
  return () => {
    if (done) return;
    done = true;
    graph.trigger(MARGIN_EVENT, { around: true });
  };
}

export function drawAroundView(graph: Graph): void {
  drawEdgesByTheirBox(graph);
  keepPutOffWork(graph);
  drawOnlyWhatComesNear(graph);
  let around = true;
  let area: Rectangle | null = null;
  const update = (moved = true) => {
    const view = graph.getGraphArea();
    // With its margin, the area moves only once the view comes within half a view of its edge, so
    // that most steps of a pan or a zoom in draw nothing new.
    if (moved && around && area?.containsRect(view.clone().inflate(view.width / 2, view.height / 2))) return;
    // One view's width and height on every side, so a pan never shows a cell being drawn and an
    // edge to a form just off the view is there.
    area = around ? view.inflate(view.width, view.height) : view;
    graph.renderer.setRenderArea(area);
  };
  graph.on(MARGIN_EVENT, (e: { around: boolean }) => {
    around = e.around;
    update(false);
  });
  graph.on("translate", () => update());
  graph.on("scale", () => update());
  graph.on("resize", () => update());
  update(false);
}

/** Whether the user sees `cell`: it is drawn and lies at least partly in the view. */
export function isCellSeen(graph: Graph, cell: Cell): boolean {
  const view = graph.findViewByCell(cell);
  return view !== null && graph.renderer.isViewMounted(view) && graph.getGraphArea().isIntersectWithRect(cell.getBBox());
}
