// The graph library draws every edge of a node again whenever the node is drawn again, even when
// only its look changed: a selection, a rename or a role's highlight then drew each edge of the
// forms it touched anew, markers and all. An edge ends at the middle of a port or of its node's box,
// which only a move, a resize, a turn or a change of ports can shift, so an edge follows its nodes
// for those alone.
import type { CellView, Graph } from "@antv/x6";

interface Scheduler {
  requestViewUpdate(view: CellView, flag: number, options: unknown, priority: number, flush: boolean): void;
  getEffectedEdges(view: CellView): unknown[];
}

const schedulerOf = (graph: Graph) => (graph.renderer as unknown as { schedule: Scheduler }).schedule;

export function edgesFollowOnlyMoves(graph: Graph): void {
  const scheduler = schedulerOf(graph);
  const request = scheduler.requestViewUpdate.bind(scheduler);
  const effected = scheduler.getEffectedEdges.bind(scheduler);
  // Set while the renderer takes a request that only restyles a node.
  let restyleOnly = false;
  scheduler.getEffectedEdges = (view) => (restyleOnly ? [] : effected(view));
  scheduler.requestViewUpdate = (view, flag, options, priority, flush) => {
    const was = restyleOnly;
    restyleOnly = view.isNodeView() && flag === view.getFlag("update");
    try {
      request(view, flag, options, priority, flush);
    } finally {
      restyleOnly = was;
    }
  };
}
