// A large guide holds thousands of cells, and every frame that lays out their drawings costs more
// than a whole edit. Only cells in or near the view are drawn; the others are drawn as soon as the
// view comes close to them, a slice of them a frame, and drawings the view has left far behind
// leave the page until it comes back. An edge is drawn when the box around it meets that area, so an edge
// that crosses the view is there even when both its forms lie far outside.
import type { Cell, CellView, Graph, Rectangle } from "@antv/x6";

interface ViewItem {
  flag: number;
  state: number;
}

type ScheduledView = ViewItem & { view: CellView; options?: unknown };

/** The renderer's queue of drawing jobs, run in slices of at most `frameInterval` ms. */
interface JobQueue {
  frameInterval: number;
  flushJobs(): void;
  flushJobsSync(): void;
  scheduleJob(): void;
  cancelScheduleJob(): void;
}

/** The part of the graph library's renderer that decides which cells are drawn. */
interface Scheduler {
  renderArea?: Rectangle;
  views: Record<string, ScheduledView | undefined>;
  queue: JobQueue;
  isUpdatable(view: CellView): boolean;
  renderViewInArea(view: CellView, flag: number, options?: unknown): void;
  requestViewUpdate(view: CellView, flag: number, options: unknown, priority: number, flush: boolean): void;
  getRenderPriority(view: CellView): number;
  flush(): void;
  flushWaitingViews(): void;
}

/** The renderer's states of a view: on the page, or put off until it comes into the area. */
const MOUNTED = 1;
const WAITING = 2;
/** The renderer's flag that puts a view's drawing on the page. */
const FLAG_INSERT = 1 << 30;

/**
 * The drawing jobs of one frame: the renderer ran them in slices of 33 ms, in idle callbacks or, where
 * the page has none, in timers that could run twice before a frame, and the page then had to lay out
 * all they made in the same frame.
 */
const SLICE_MS = 12;

const schedulerOf = (graph: Graph) => (graph.renderer as unknown as { schedule: Scheduler }).schedule;

/** The box a cell is drawn for: a node's own, an edge's around both its ends. */
function drawnBox(cell: Cell): Rectangle | null {
  if (!cell.isEdge()) return cell.getBBox();
  const source = cell.getSourceCell();
  const target = cell.getTargetCell();
  return source && target ? source.getBBox().union(target.getBBox()) : null;
}

class PutOffWork {
  // The renderer remembers only the newest request of a view it puts off, so a form restyled while
  // out of the area lost its first drawing and was never drawn at all: every put-off request is
  // kept until the view is drawn.
  private readonly owed = new WeakMap<ViewItem, number>();

  constructor(scheduler: Scheduler) {
    const renderInArea = scheduler.renderViewInArea.bind(scheduler);
    scheduler.renderViewInArea = (view, flag, options) => {
      const item = scheduler.views[view.cell.id];
      const owed = item ? (this.owed.get(item) ?? 0) : 0;
      renderInArea(view, flag | owed, options);
      if (!item) return;
      if (item.state === WAITING) this.owe(item, flag | owed);
      else this.owed.delete(item);
    };
  }

  private owe(item: ViewItem, flag: number): void {
    const owed = (this.owed.get(item) ?? 0) | flag;
    this.owed.set(item, owed);
    item.flag = owed;
  }

  /**
   * Takes a drawn view off the page until it comes near the view again: the page lays out and paints
   * every drawing it holds at each zoom, and a view the user has moved far from costs that for nothing.
   * An edge is drawn anew when it comes back, since its ends may have moved meanwhile.
   */
  putAway(item: ScheduledView): void {
    item.view.container.remove();
    item.state = WAITING;
    this.owe(item, FLAG_INSERT | (item.view.cell.isEdge() ? item.view.getBootstrapFlag() : 0));
  }
}

function drawEdgesByTheirBox(graph: Graph): void {
  // The graph library decides an edge by its two end cells alone; this decides it by the box around both.
  const scheduler = schedulerOf(graph);
  const byEnds = scheduler.isUpdatable.bind(scheduler);
  scheduler.isUpdatable = (view: CellView) => {
    const area = scheduler.renderArea;
    const box = area && view.cell.isEdge() ? drawnBox(view.cell) : null;
    return area && box ? area.isIntersectWithRect(box) : byEnds(view);
  };
}

/** How far a node's middle lies from `point`; edges come last, as the renderer draws nodes first. */
const distanceTo = (point: { x: number; y: number }) => (cell: Cell) => (cell.isNode() ? cell.getBBox().getCenter().squaredDistance(point) : Infinity);

function drawOnlyWhatComesNear(graph: Graph, work: PutOffWork): void {
  // Each move of the view asked the renderer to reconsider every view it had put off, thousands on a
  // large guide, each in a job of its own that mostly put it off again; only those the new area
  // meets are asked now, the nearest to the middle of the view first, and the drawn views the area
  // left are taken off the page.
  const scheduler = schedulerOf(graph);
  scheduler.flushWaitingViews = () => {
    const area = scheduler.renderArea;
    const coming: ScheduledView[] = [];
    for (const item of Object.values(scheduler.views)) {
      if (!item) continue;
      if (item.state === WAITING && scheduler.isUpdatable(item.view)) coming.push(item);
      else if (item.state === MOUNTED && area && !scheduler.isUpdatable(item.view)) work.putAway(item);
    }
    const distance = distanceTo(graph.getGraphArea().getCenter());
    const near = new Map(coming.map((item) => [item, distance(item.view.cell)]));
    coming.sort((a, b) => near.get(a)! - near.get(b)!);
    for (const item of coming) scheduler.requestViewUpdate(item.view, item.flag, item.options, scheduler.getRenderPriority(item.view), false);
    scheduler.flush();
  };
}

function drawInFrameSlices(graph: Graph): void {
  // One slice a frame, just before the page lays it out: what it made is on the page in that frame,
  // and no frame holds more. The frame is kept apart from the renderer's own id, which may still
  // name a timer the renderer set before: cancelling that as a frame would cancel another's frame.
  const queue = schedulerOf(graph).queue;
  let frame = 0;
  queue.frameInterval = SLICE_MS;
  queue.cancelScheduleJob = () => {
    cancelAnimationFrame(frame);
    frame = 0;
  };
  queue.scheduleJob = () => {
    cancelAnimationFrame(frame);
    frame = requestAnimationFrame(() => {
      frame = 0;
      queue.flushJobs();
    });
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
const FOLLOW_EVENT = "render-area:follow";

/**
 * The drawn area follows the view at once rather than before the next frame: after a zoom by a
 * button the page would otherwise paint every drawing of the view before at the new zoom first,
 * thousands after a fit, before those far from the new view leave it.
 */
export function followViewNow(graph: Graph): void {
  graph.trigger(FOLLOW_EVENT);
}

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
  drawOnlyWhatComesNear(graph, new PutOffWork(schedulerOf(graph)));
  drawInFrameSlices(graph);
  let around = true;
  let area: Rectangle | null = null;
  const update = (moved = true) => {
    const view = graph.getGraphArea();
    // With its margin, the area moves only once the view comes within an eighth of a view of its
    // edge, so that most steps of a pan or a zoom in draw nothing new; or once a zoom in has halved
    // the view, so that the drawings far from the new view leave the page.
    const keeps = area !== null && area.width <= view.width * 6 && area.containsRect(view.clone().inflate(view.width / 8, view.height / 8));
    if (moved && around && keeps) return;
    // A quarter of the view's width and height on every side, so that a pan finds the cells it
    // brings in drawn and an edge to a form just off the view is there. The page's work in every
    // frame grows with the drawings it holds: with a whole view on every side, nine views of them,
    // each select, drag and pan of a full canvas held the window a third to a half longer.
    area = around ? view.inflate(view.width / 4, view.height / 4) : view;
    graph.renderer.setRenderArea(area);
  };
  graph.on(MARGIN_EVENT, (e: { around: boolean }) => {
    around = e.around;
    update(false);
  });
  // A zoom moves the view twice, by its scale and then by its translation, and a pan moves it at
  // every pointer move: the area follows once a frame, before the frame is drawn.
  let frame = 0;
  const moved = () => {
    frame ||= requestAnimationFrame(() => {
      frame = 0;
      update();
    });
  };
  graph.on("translate", moved);
  graph.on("scale", moved);
  graph.on("resize", moved);
  graph.on(FOLLOW_EVENT, () => {
    cancelAnimationFrame(frame);
    frame = 0;
    update();
  });
  graph.on("dispose", () => cancelAnimationFrame(frame));
  update(false);
}

/** Whether the user sees `cell`: it is drawn and lies at least partly in the view. */
export function isCellSeen(graph: Graph, cell: Cell): boolean {
  const view = graph.findViewByCell(cell);
  return view !== null && graph.renderer.isViewMounted(view) && graph.getGraphArea().isIntersectWithRect(cell.getBBox());
}
