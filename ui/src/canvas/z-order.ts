// X6 keeps a graph's cells sorted by z-order: it sorts every cell again after each add and after
// each change of a cell's z-order, with a general sort that builds a record per cell. The cells
// nearly always stand in order already, or with a few new ones at the end, so here a sort first
// looks for the cells out of order in one pass and puts only those in their place; past a few it
// sorts by keys read once. The order is X6's own: stable, by z-order, cells without one last.
import type { Cell, Graph } from "@antv/x6";
import { canvasCache } from "./canvas-state.ts";

// Past this many cells out of order, one sort of them all is cheaper than placing each.
const PLACED_ONE_BY_ONE = 32;

interface SortableCollection {
  cells: Cell[];
  comparator: unknown;
  sort(options?: { silent?: boolean }): unknown;
  trigger(name: string): unknown;
  on(name: string, handler: (args: { cell: Cell }) => void): unknown;
}

const zKey = (cell: Cell): number => {
  const z = cell.getZIndex();
  return typeof z === "number" && !Number.isNaN(z) ? z : Infinity;
};

/** The first of `count` places for which `before` no longer holds, where it holds for a run from the first. */
function firstPast(count: number, before: (i: number) => boolean): number {
  let [lo, hi] = [0, count];
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (before(mid)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Where a key goes among `count` keys in order, `keyAt` giving each: after every key as low. */
const upperBound = (count: number, keyAt: (i: number) => number, key: number): number => firstPast(count, (i) => keyAt(i) <= key);

/** `cells` in z-order, stable; the same array when they stand in order already. */
export function inZOrder(cells: Cell[]): Cell[] {
  const keys = cells.map(zKey);
  // The cells that stand in order, from the first on, and those that break it.
  const kept: Cell[] = [];
  const keptKeys: number[] = [];
  const out: number[] = [];
  for (let i = 0; i < cells.length; i++) {
    if (keptKeys.length === 0 || keptKeys[keptKeys.length - 1]! <= keys[i]!) {
      kept.push(cells[i]!);
      keptKeys.push(keys[i]!);
    } else out.push(i);
  }
  if (out.length === 0) return cells;
  if (out.length > PLACED_ONE_BY_ONE) {
    const order = cells.map((_, i) => i).sort((a, b) => keys[a]! - keys[b]! || a - b);
    return order.map((i) => cells[i]!);
  }
  // Each goes after every cell of a key as low: those kept, and those placed before it.
  for (const i of out) {
    const at = upperBound(keptKeys.length, (k) => keptKeys[k]!, keys[i]!);
    kept.splice(at, 0, cells[i]!);
    keptKeys.splice(at, 0, keys[i]!);
  }
  return kept;
}

/**
 * Puts `cell`, whose z-order changed, where a stable sort would, while every other cell stands in
 * order: among the cells of its key, at the place it stood. False when it is not among `cells`.
 */
export function placeAgain(cells: Cell[], cell: Cell): boolean {
  const at = cells.indexOf(cell);
  if (at < 0) return false;
  cells.splice(at, 1);
  const key = zKey(cell);
  const keyAt = (i: number) => zKey(cells[i]!);
  // The first cell of a key as high, and the first of a higher one.
  const first = firstPast(cells.length, (i) => keyAt(i) < key);
  const after = upperBound(cells.length, keyAt, key);
  cells.splice(Math.min(Math.max(at, first), after), 0, cell);
  return true;
}

/** Whether the cells stand in z-order: not once cells were added unsorted, until the next sort. */
const zOrderState = (graph: Graph) => canvasCache(graph, "z-order", () => ({ sorted: false }));

/** Makes the z-order sorts of `graph`'s cells cost what is out of order. */
export function sortByZOrderCheaply(graph: Graph): void {
  const collection = graph.model.collection as unknown as SortableCollection;
  const general = collection.sort.bind(collection);
  collection.sort = (options = {}) => {
    if (collection.comparator !== "zIndex") return general(options);
    collection.cells = inZOrder(collection.cells);
    zOrderState(graph).sorted = true;
    if (!options.silent) collection.trigger("sorted");
    return collection;
  };
  // X6 sorts every cell when one changes its z-order; while the others stand in order, that one is
  // put in its place alone.
  const model = graph.model as unknown as { sortOnChangeZ(): void };
  model.sortOnChangeZ = () => {};
  collection.on("cell:change:zIndex", ({ cell }: { cell: Cell }) => {
    if (collection.comparator === "zIndex" && zOrderState(graph).sorted && placeAgain(collection.cells, cell)) collection.trigger("sorted");
    else collection.sort();
  });
}

/**
 * Adds `cells` (with their children) to the graph at the end of their layers of z-order, as X6
 * does; `sort: false` leaves them at the end of every cell for a later pass to order (the steps of
 * a load). Cells that stand in order are not read again: each new one is placed by a search.
 */
export function addCells(graph: Graph, cells: readonly Cell[], { sort = true }: { sort?: boolean } = {}): void {
  if (cells.length === 0) return;
  const collection = graph.model.collection as unknown as SortableCollection;
  const state = zOrderState(graph);
  const before = collection.cells.length;
  graph.addCell([...cells], { sort: false });
  if (!sort) state.sorted = false;
  else if (!state.sorted) collection.sort();
  else {
    const order = collection.cells;
    for (const cell of order.splice(before)) order.splice(upperBound(order.length, (i) => zKey(order[i]!), zKey(cell)), 0, cell);
  }
}
