// The order a load gives the cells, kept as they change: the document lists its FormBoxes and edges
// in the graph's order. Within each layer of z-order the edges come first, then the forms, then the
// rows form by form; badges and chips keep the order they stand in, after every planned cell of
// their layer. X6 puts a new cell at the end of its layer, so after an edit the cells added or
// changed since the cells last stood in order are put in their place, and only those.
import type { Cell, Graph, Node } from "@antv/x6";
import { canvasCache, canvasState } from "./canvas-state.ts";
import { stripPrefix } from "./cell-ids.ts";
import { forgetCellIndex, placedAgain } from "./cell-index.ts";
import type { CellPlan } from "./cell-plan.ts";
import { childNodes, isOnGraph, kindOf, ROW_KINDS } from "./cells.ts";
import type { FlowGraphOutline } from "../model/flow-graph.ts";

/** Ranks told from earlier ones reach back at most this far; past it they are worked out afresh from the list. */
const RANKS_KEPT = 32;

/**
 * Where each id of a list stands: worked out from the list when first asked, or, for a list made
 * from an earlier one by adding and removing ids, from the earlier ranks with each added id placed
 * between its neighbours', which costs what the edit changed.
 */
class Ranks {
  private index: Map<string, number> | undefined;

  constructor(
    readonly ids: readonly string[],
    private readonly earlier?: { ranks: Ranks; placed: ReadonlyMap<string, number | undefined> },
    private readonly depth = 0,
  ) {}

  of(id: string): number | undefined {
    if (this.earlier) return this.earlier.placed.has(id) ? this.earlier.placed.get(id) : this.earlier.ranks.of(id);
    this.index ??= new Map(this.ids.map((listed, i) => [listed, i]));
    return this.index.get(id);
  }

  /** The ranks of `ids`, and whether the ids both lists hold stand in one order in both. */
  after(ids: readonly string[]): { ranks: Ranks; keepsOrder: boolean } {
    const placed = this.changesTo(ids);
    if (!placed) return { ranks: new Ranks(ids), keepsOrder: false };
    return { ranks: this.depth < RANKS_KEPT ? new Ranks(ids, { ranks: this, placed }, this.depth + 1) : new Ranks(ids), keepsOrder: true };
  }

  /**
   * The ids `ids` removes (without a rank) and adds (ranked between their neighbours), found by one
   * walk of both lists that looks up only the ids where they part; none when an id both hold moved.
   */
  private changesTo(ids: readonly string[]): Map<string, number | undefined> | undefined {
    const was = this.ids;
    const placed = new Map<string, number | undefined>();
    // The run of added ids being walked, and the rank before it.
    let added: string[] = [];
    let low: number | undefined;
    const placeAdded = (high: number | undefined) => {
      const from = low ?? (high ?? 0) - added.length - 1;
      const step = ((high ?? from + added.length + 1) - from) / (added.length + 1);
      added.forEach((id, k) => placed.set(id, from + step * (k + 1)));
      added = [];
    };
    let i = 0;
    for (let j = 0; j < ids.length; ) {
      const id = ids[j]!;
      if (i < was.length && was[i] === id) {
        if (added.length > 0) placeAdded(this.of(id));
        i++;
        j++;
        continue;
      }
      if (this.of(id) === undefined) {
        if (added.length === 0) low = j > 0 ? this.of(ids[j - 1]!) : undefined;
        added.push(id);
        j++;
        continue;
      }
      // Else the next earlier id went, or moved further on: then it is met past the end of the
      // earlier list, which tells a move.
      if (i >= was.length) return undefined;
      placed.set(was[i]!, undefined);
      i++;
    }
    for (; i < was.length; i++) placed.set(was[i]!, undefined);
    if (added.length > 0) placeAdded(undefined);
    return placed;
  }
}

/**
 * The planned edges and forms in their order, by model id (a cell's id without its load's prefix),
 * and where each stands among those of its kind.
 */
export class PlanPlaces {
  private constructor(
    private readonly formRanks: Ranks,
    private readonly edgeRanks: Ranks,
    private readonly decorations: ReadonlyMap<Cell, number> = new Map(),
    // The places these were told from, while not yet compared with them, and whether they keep their order.
    private from?: { places: PlanPlaces; keepsOrder: boolean },
  ) {}

  static of(forms: readonly string[], edges: readonly string[]): PlanPlaces {
    return new PlanPlaces(new Ranks(unique(forms)), new Ranks(edges));
  }

  static ofPlan(plan: CellPlan): PlanPlaces {
    return PlanPlaces.of(plan.forms.map((f) => stripPrefix(f.form.id)), plan.edges.map((e) => stripPrefix(e.id)));
  }

  /** The same places, told from the whole model's outline. */
  static ofOutline(outline: FlowGraphOutline): PlanPlaces {
    return PlanPlaces.of(outline.forms, outline.edges);
  }

  get forms(): readonly string[] {
    return this.formRanks.ids;
  }

  get edges(): readonly string[] {
    return this.edgeRanks.ids;
  }

  /** The places of the outline `outline`, made from these by an edit: what these worked out serves them. */
  after(outline: FlowGraphOutline): PlanPlaces {
    const forms = this.formRanks.after(unique(outline.forms));
    const edges = this.edgeRanks.after(outline.edges);
    // Only the newest places are compared with these; the older ones need not be kept.
    this.from = undefined;
    return new PlanPlaces(forms.ranks, edges.ranks, new Map(), { places: this, keepsOrder: forms.keepsOrder && edges.keepsOrder });
  }

  /** The same places, with `decorations` after every planned cell of their layers, in that order. */
  withDecorations(decorations: readonly Cell[]): PlanPlaces {
    return new PlanPlaces(this.formRanks, this.edgeRanks, new Map(decorations.map((cell, i) => [cell, i])));
  }

  /** Where the form of a cell (or cell id) stands. */
  formAt(cell: Cell | string): number | undefined {
    return this.formRanks.of(stripPrefix(typeof cell === "string" ? cell : String(cell.id)));
  }

  /** Where the edge of a cell (or cell id) stands. */
  edgeAt(cell: Cell | string): number | undefined {
    return this.edgeRanks.of(stripPrefix(typeof cell === "string" ? cell : String(cell.id)));
  }

  decorationAt(cell: Cell): number | undefined {
    return this.decorations.get(cell);
  }

  /** Whether the forms and edges both plans list stand in the same order in each. */
  keepsOrderOf(other: PlanPlaces): boolean {
    if (this.from?.places === other) return this.from.keepsOrder;
    if (other.forms === this.forms && other.edges === this.edges) return true;
    return sameOrderOfCommon(this.forms, other.forms) && sameOrderOfCommon(this.edges, other.edges);
  }
}

const unique = (ids: readonly string[]): string[] => [...new Set(ids)];

/**
 * Whether the ids two lists share stand in the same order in both. Each list names an id once, so
 * what the two begin and end with alike is shared in order, and only what lies between is compared.
 */
function sameOrderOfCommon(a: readonly string[], b: readonly string[]): boolean {
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
  }
  const [midA, midB] = [a.slice(start, endA), b.slice(start, endB)];
  if (midA.length === 0 || midB.length === 0) return true;
  const [inA, inB] = [new Set(midA), new Set(midB)];
  const [sharedA, sharedB] = [midA.filter((id) => inB.has(id)), midB.filter((id) => inA.has(id))];
  return sharedA.every((id, i) => id === sharedB[i]);
}

// A cell's key: its z-order, then edges, forms and rows in their places, then the decorations
// given a place, then the cells the plan does not place (`UNPLACED`), in the order they stand.
type Key = readonly [z: number, group: number, place: number, row: number];
const DECORATION = 3;
const UNPLACED = 4;

function keyOf(places: PlanPlaces, cell: Cell, standing: number): Key {
  const z = cell.getZIndex() ?? 0;
  if (cell.isEdge()) {
    const at = places.edgeAt(cell);
    return at === undefined ? [z, UNPLACED, standing, 0] : [z, 0, at, 0];
  }
  const kind = kindOf(cell) ?? "";
  const form = kind === "step" ? places.formAt(cell) : undefined;
  if (form !== undefined) return [z, 1, form, 0];
  const parent = cell.getParent();
  const parentAt = parent && ROW_KINDS.includes(kind) ? places.formAt(parent) : undefined;
  if (parent?.isNode() && parentAt !== undefined) return [z, 2, parentAt, childNodes(parent).indexOf(cell as Node)];
  const decoration = places.decorationAt(cell);
  return decoration === undefined ? [z, UNPLACED, standing, 0] : [z, DECORATION, decoration, 0];
}

const compare = (a: Key, b: Key): number => a[0] - b[0] || a[1] - b[1] || a[2] - b[2] || a[3] - b[3];

interface Collection {
  cells: Cell[];
}

/**
 * Puts the cells in the plan's order: those added or changed since they last stood in it, and the
 * rows of the forms among them, else (after a load, or changes past counting) every cell.
 * `every` asks for all of them.
 */
export function keepPlanOrder(graph: Graph, places: PlanPlaces, every = false): void {
  const state = canvasState(graph);
  const kept = canvasCache(graph, "plan-order", (): { version: number; places?: PlanPlaces } => ({ version: -1 }));
  const changed = every || !kept.places ? "every" : state.changedSince(kept.version);
  // The cells that stayed keep their order when the plan keeps it (a document from the Source view may not).
  if (changed === "every" || !places.keepsOrderOf(kept.places!)) orderAll(graph, places);
  else placeChanged(graph, places, changed);
  kept.version = state.version;
  kept.places = places;
}

function orderAll(graph: Graph, places: PlanPlaces): void {
  const collection = graph.model.collection as unknown as Collection;
  const cells = collection.cells;
  const keys = cells.map((cell, i) => keyOf(places, cell, i));
  if (keys.every((k, i) => i === 0 || compare(keys[i - 1]!, k) <= 0)) return;
  const order = cells.map((_, i) => i).sort((a, b) => compare(keys[a]!, keys[b]!));
  collection.cells = order.map((i) => cells[i]!);
  forgetCellIndex(graph);
}

/** Takes the changed cells the plan places out of the order and puts each back where it belongs. */
function placeChanged(graph: Graph, places: PlanPlaces, changed: ReadonlySet<Cell>): void {
  const collection = graph.model.collection as unknown as Collection;
  const moving = new Set<Cell>();
  const take = (cell: Cell) => {
    if (isOnGraph(graph, cell) && keyOf(places, cell, 0)[1] < DECORATION) moving.add(cell);
  };
  for (const cell of changed) {
    take(cell);
    if (cell.isNode() && kindOf(cell) === "step") for (const row of childNodes(cell)) take(row);
  }
  // A run of changed cells that stands in order between the cells around it is where it belongs
  // already (a renamed or moved form and its rows, say).
  const cells = collection.cells;
  const keyAt = (at: number) => keyOf(places, cells[at]!, at);
  const spots = [...moving].map((cell) => cells.indexOf(cell)).sort((a, b) => a - b);
  for (let first = 0; first < spots.length; ) {
    let last = first;
    while (last + 1 < spots.length && spots[last + 1] === spots[last]! + 1) last++;
    const [from, to] = [Math.max(spots[first]! - 1, 0), Math.min(spots[last]! + 1, cells.length - 1)];
    let ordered = true;
    for (let at = from; at < to && ordered; at++) ordered = compare(keyAt(at), keyAt(at + 1)) <= 0;
    if (ordered) for (let at = spots[first]!; at <= spots[last]!; at++) moving.delete(cells[at]!);
    first = last + 1;
  }
  if (moving.size === 0) return;
  // Taken out one by one: a few cells of thousands, each found and cut out by the array's own loops.
  const rest = cells.slice();
  for (const cell of moving) rest.splice(rest.indexOf(cell), 1);
  for (const cell of moving) {
    const key = keyOf(places, cell, 0);
    let [lo, hi] = [0, rest.length];
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (compare(keyOf(places, rest[mid]!, mid), key) < 0) lo = mid + 1;
      else hi = mid;
    }
    rest.splice(lo, 0, cell);
  }
  collection.cells = rest;
  placedAgain(graph, [...moving].filter((cell) => cell.isNode()));
}
