// The graph library makes a view for every cell it is given, drawn or not, and each view works out
// its options afresh: a deep copy of its class's defaults merged with the graph, which on a large
// guide cost more than the rest of a load together. The options depend on the view's class and the
// graph alone and no view changes them, so the views of one graph share them. A view also makes its
// element only when something first asks for it: most cells of a large guide lie outside the drawn
// area, and making an element for each of them up front cost a quarter of a load.
import { EdgeView, NodeView, type Cell, type CellView, type Graph, type View } from "@antv/x6";
import { takesParent } from "./field-placement.ts";
import { snappedMoves } from "./snapped-moves.ts";

interface ViewMaker {
  createCellView(cell: Cell): CellView | null;
}

/** Stands for the element a view makes on first use. */
const NOT_MADE = {} as Element;

function sharingOptions<V extends typeof NodeView | typeof EdgeView>(base: V): V {
  let shared: CellView.Options | undefined;
  // @ts-expect-error The view classes' constructors take the library's own option types.
  return class extends base {
    declare private element: Element | undefined;
    // While set, the view answers that it has no element rather than make one.
    declare private withoutElement: boolean;
    // Whether the view has ever added handlers to the page itself.
    declare private onDocument: boolean;

    protected ensureOptions(options: Partial<CellView.Options>): CellView.Options {
      return (shared ??= super.ensureOptions(options));
    }

    protected ensureContainer(): Element {
      return NOT_MADE;
    }

    protected setContainer(container: Element): this {
      return container === NOT_MADE ? this : super.setContainer(container);
    }

    get container(): Element {
      // The library's own setup reads the element while it sets it: it finds none then, as it did
      // when it made the view.
      if (this.element === undefined && !this.withoutElement) this.without(() => super.setContainer(super.ensureContainer()));
      return this.element!;
    }

    set container(element: Element) {
      this.element = element;
    }

    /** A view that was never drawn is removed without making an element to take off the page. */
    remove(elem?: Element): this {
      return elem !== undefined || this.element !== undefined ? super.remove(elem) : this.without(() => super.remove());
    }

    // Cell views follow a drag through the graph's own view, never through the page itself. Each
    // one removed still looked through every handler the page holds for its own, which made taking
    // down a large canvas cost as much as drawing it: a view looks there only once it has added some.
    protected delegateDocumentEvents(events: View.Events, data?: unknown): this {
      this.onDocument = true;
      return super.delegateDocumentEvents(events, data);
    }

    protected removeEventListeners(elem: Element | Document): this {
      return elem === document && !this.onDocument ? this : super.removeEventListeners(elem);
    }

    private without<T>(run: () => T): T {
      this.withoutElement = true;
      try {
        return run();
      } finally {
        this.withoutElement = false;
      }
    }
  };
}

/** The node views of one graph. */
function nodeViews() {
  return class extends sharingOptions(NodeView) {
    // At each move of a drag the library looks for the node the dragged one would go into, then asks
    // the page where the pointer is, which lays the page out again after the move: a node that never
    // goes into another (a form) is spared that pass, which would find nothing and tells no one.
    override processEmbedding(...args: Parameters<NodeView["processEmbedding"]>): void {
      const [, data] = args;
      if (takesParent(data.cell ?? this.cell)) super.processEmbedding(...args);
    }

    // A form moves once a move of the pointer, where the snaplines leave it.
    override dragNode(...args: Parameters<NodeView["dragNode"]>): void {
      const moves = takesParent(this.cell) ? undefined : snappedMoves(this.graph);
      if (moves) moves.drag(this.cell, () => super.dragNode(...args));
      else super.dragNode(...args);
    }
  };
}

export function shareViewOptions(graph: Graph): void {
  const maker = (graph.renderer as unknown as { schedule: ViewMaker }).schedule;
  const make = maker.createCellView.bind(maker);
  const Node = nodeViews();
  const Edge = sharingOptions(EdgeView);
  maker.createCellView = (cell) => {
    // Cells with a view of their own, or a graph that picks views itself, keep the library's way.
    if (graph.options.createCellView || cell.view != null) return make(cell);
    if (cell.isNode()) return new Node(cell, { graph });
    if (cell.isEdge()) return new Edge(cell, { graph });
    return make(cell);
  };
}
