// Which nodes lie near a point, answered from a grid of node boxes that the canvas keeps, so that a
// question asked at every pointer move costs what lies near the pointer, not the size of the guide.
// The grid follows the cells that changed since it was last asked (canvas-state.ts).
import type { Graph, Node } from "@antv/x6";
import { canvasCache, canvasState } from "./canvas-state.ts";
import type { Rect } from "./geometry.ts";

const CELL_SIZE = 400;

const intersects = (a: Rect, b: Rect): boolean => a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;

function* cellKeys(box: Rect): Generator<string> {
  for (let i = Math.floor(box.x / CELL_SIZE); i <= Math.floor((box.x + box.width) / CELL_SIZE); i++) {
    for (let j = Math.floor(box.y / CELL_SIZE); j <= Math.floor((box.y + box.height) / CELL_SIZE); j++) yield `${i},${j}`;
  }
}

class NodeGrid {
  private at: number | undefined;
  private readonly buckets = new Map<string, Set<Node>>();
  private readonly placed = new Map<Node, string[]>();

  constructor(private readonly graph: Graph) {}

  private unplace(node: Node): void {
    for (const key of this.placed.get(node) ?? []) this.buckets.get(key)?.delete(node);
    this.placed.delete(node);
  }

  private place(node: Node): void {
    const keys = [...cellKeys(node.getBBox())];
    for (const key of keys) {
      let bucket = this.buckets.get(key);
      if (!bucket) this.buckets.set(key, (bucket = new Set()));
      bucket.add(node);
    }
    this.placed.set(node, keys);
  }

  private update(): void {
    const state = canvasState(this.graph);
    const changed = this.at === undefined ? "every" : state.changedSince(this.at);
    if (changed === "every") {
      this.buckets.clear();
      this.placed.clear();
      for (const node of this.graph.getNodes()) this.place(node);
    } else {
      for (const cell of changed) {
        if (!cell.isNode()) continue;
        this.unplace(cell);
        if (this.graph.hasCell(cell)) this.place(cell);
      }
    }
    this.at = state.version;
  }

  /** The nodes whose box meets `area`, in the graph's order. */
  meeting(area: Rect): Node[] {
    this.update();
    const found = new Set<Node>();
    for (const key of cellKeys(area)) for (const node of this.buckets.get(key) ?? []) if (intersects(node.getBBox(), area)) found.add(node);
    if (found.size < 2) return [...found];
    const cells = this.graph.getCells();
    return [...found].map((node) => ({ node, at: cells.indexOf(node) })).sort((a, b) => a.at - b.at).map((n) => n.node);
  }
}

/** The nodes of the canvas on `graph` whose box meets `area`, in the graph's order. */
export function nodesMeeting(graph: Graph, area: Rect): Node[] {
  return canvasCache(graph, "node-grid", () => new NodeGrid(graph)).meeting(area);
}
