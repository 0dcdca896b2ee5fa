// The snapline plugin moves a dragged node a second time at each move of the pointer: the drag puts
// it on the grid, then the plugin moves it onto the line it aligns with, so the node, its edges and
// its decorations were drawn twice a move. A form's move is held back until the plugin has looked:
// where it aligns the form, the form moves once, there; elsewhere it goes to its place on the grid.
// Either way it ends each move where the two moves would have left it.
import type { Graph, Node } from "@antv/x6";
import type { Snapline } from "@antv/x6-plugin-snapline";
import { canvasCache, canvasState } from "./canvas-state.ts";

type Move = Parameters<Node["setPosition"]>;

/** The part of the plugin that aligns a node and draws the lines. */
interface Aligner {
  update(metadata: unknown): void;
}

class SnappedMoves {
  private held: { node: Node; move: Move } | undefined;
  private aligned = false;

  constructor(graph: Graph, aligner: Aligner) {
    // The plugin draws its lines exactly when it has aligned the node.
    const update = aligner.update.bind(aligner);
    aligner.update = (metadata) => {
      this.aligned = true;
      update(metadata);
    };
    // Heard after the plugin, which listens from the moment it is taken into use.
    graph.on("node:mousemove", () => this.release());
  }

  /** Runs the drag's move of `node` (`drag`), holding back the place it gives the node. */
  drag(node: Node, drag: () => void): void {
    this.release();
    this.aligned = false;
    node.setPosition = ((...move: Move) => {
      this.held = { node, move };
      return node;
    }) as Node["setPosition"];
    try {
      drag();
    } finally {
      // The node takes the method of its class again.
      delete (node as { setPosition?: unknown }).setPosition;
    }
  }

  private release(): void {
    const held = this.held;
    this.held = undefined;
    if (held && !this.aligned && held.node.model) held.node.setPosition(...held.move);
  }
}

const NAME = "snapped-moves";

/** Takes `snapline` (on `graph`, just taken into use) into the drags of forms. */
export function moveOnceWithSnaplines(graph: Graph, snapline: Snapline): void {
  const aligner = (snapline as unknown as { snaplineImpl?: Partial<Aligner> }).snaplineImpl;
  // A plugin built otherwise keeps its own two moves.
  if (typeof aligner?.update !== "function") return;
  canvasCache(graph, NAME, () => new SnappedMoves(graph, aligner as Aligner));
}

/** The held moves of `graph`, when its snaplines are taken into the drags. */
export const snappedMoves = (graph: Graph): SnappedMoves | undefined => canvasState(graph).caches.get(NAME) as SnappedMoves | undefined;
