// The graph a canvas draws on, with the options its gestures rely on: what may move, what may be
// selected, how a new edge starts and is accepted, and which form takes a dragged row.
import { Graph, type Cell } from "@antv/x6";
import { Selection } from "@antv/x6-plugin-selection";
import { Snapline } from "@antv/x6-plugin-snapline";
import { kindOf } from "./cells.ts";
import { snapAmongNearbyNodes, validateConnection, validateNewEdge, type EdgeKind } from "./connecting.ts";
import { findParent } from "./field-placement.ts";
import { DEFAULT_ZOOM } from "./palette.ts";
import { shareViewOptions } from "./cell-views.ts";
import { drawAroundView } from "./render-area.ts";
import { edgesFollowOnlyMoves } from "./edge-follow.ts";
import { moveOnceWithSnaplines } from "./snapped-moves.ts";
import { registerCanvasShapes } from "./shapes.ts";
import { PORT_MIDDLE_ANCHOR, registerPortAnchor } from "./port-anchor.ts";
import { installLibraryShortcuts } from "./library-shortcuts.ts";
import { edgeStyle } from "./styles.ts";
import { sortByZOrderCheaply } from "./z-order.ts";

const MOVABLE_KINDS = ["step", "field", "field-projection", "known-show", "known-prefill", "step-ref"];
const UNSELECTABLE_KINDS = ["path-badge", "incoming-badge", "role-chip"];

export interface GraphSetup {
  container: HTMLElement;
  editable: () => boolean;
  edgeKind: () => EdgeKind;
  /** A new edge has been started from a port. */
  onEdgeStarted: () => void;
}

export function createCanvasGraph({ container, editable, edgeKind, onEdgeStarted }: GraphSetup): Graph {
  registerCanvasShapes();
  registerPortAnchor();
  installLibraryShortcuts();
  const graph: Graph = new Graph({
    container,
    grid: { visible: true, type: "dot", size: 10, args: { color: "#d4c8bc", thickness: 1 } },
    panning: { enabled: false },
    mousewheel: { enabled: true, modifiers: ["ctrl", "meta"], zoomAtMousePosition: true },
    interacting: {
      magnetConnectable: () => editable(),
      edgeMovable: false,
      edgeLabelMovable: false,
      nodeMovable: (view) => editable() && MOVABLE_KINDS.includes(kindOf(view.cell) ?? ""),
    },
    connecting: {
      snap: true,
      allowBlank: true,
      allowLoop: true,
      allowNode: true,
      allowPort: true,
      allowEdge: false,
      allowMulti: true,
      // Marking every magnet that would take the edge visits every cell of the guide at each press
      // and release, and the marks have no look on this canvas; the one the end snaps to is still drawn.
      highlight: false,
      connector: "rounded",
      anchor: PORT_MIDDLE_ANCHOR,
      connectionPoint: "anchor",
      validateMagnet: () => editable(),
      createEdge: () => {
        onEdgeStarted();
        const kind = edgeKind();
        return graph.createEdge({ shape: "edge", zIndex: 0, attrs: edgeStyle(kind), data: { kind } });
      },
      validateConnection: ({ sourceCell, targetCell }) => validateConnection(graph, editable(), edgeKind(), sourceCell ?? null, targetCell ?? null),
      validateEdge: ({ edge }) => editable() && validateNewEdge(graph, edge),
    },
    embedding: { enabled: true, findParent: ({ node }) => findParent(graph, node) },
  });
  sortByZOrderCheaply(graph);
  snapAmongNearbyNodes(graph);
  graph.zoomTo(DEFAULT_ZOOM);
  graph.use(
    new Selection({
      enabled: true,
      multiple: false,
      rubberband: false,
      selectNodeOnMoved: true,
      modifiers: ["ctrl", "meta"],
      // The frame around the selected node; presses go through it to the node.
      showNodeSelectionBox: true,
      pointerEvents: "none",
      filter: (cell: Cell) => cell.isNode() && !UNSELECTABLE_KINDS.includes(kindOf(cell) ?? ""),
    }),
  );
  const snapline = new Snapline({ enabled: true });
  graph.use(snapline);
  moveOnceWithSnaplines(graph, snapline);
  shareViewOptions(graph);
  drawAroundView(graph);
  edgesFollowOnlyMoves(graph);
  return graph;
}
