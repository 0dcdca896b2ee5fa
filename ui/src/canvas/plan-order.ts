// The order a load gives the cells, kept as they change: the document lists its FormBoxes and edges
// in the graph's order. Within each layer of z-order the edges come first, then the forms, then the
// rows form by form; badges and chips keep the order they stand in, after every planned cell of
// their layer. X6 puts a new cell at the end of its layer, so after an edit the cells added or
// changed since the cells last stood in order are put in their place, and only those.
import type { Cell, Graph, Node } from "@antv/x6";
import { canvasCache, canvasState } from "./canvas-state.ts";
import { cellId } from "./cell-ids.ts";
import { forgetCellIndex, placedAgain } from "./cell-index.ts";
import type { CellPlan } from "./cell-plan.ts";
import { childNodes, kindOf, ROW_KINDS } from "./cells.ts";
import type { FlowGraphOutline } from "../model/flow-graph.ts";

/** Where each planned edge and form stands among those of its kind, by cell id. */
export interface PlanPlaces {
  edges: ReadonlyMap<string, number>;
  forms: ReadonlyMap<string, number>;
}

export function placesOfPlan(plan: CellPlan): PlanPlaces {
  return { edges: new Map(plan.edges.map((e, i) => [e.id, i])), forms: new Map(plan.forms.map((f, i) => [f.form.id, i])) };
}

/** The same places, told from the whole model's outline. */
export function placesOfOutline(outline: FlowGraphOutline, prefix: string): PlanPlaces {
  const forms = new Map<string, number>();
  for (const formId of outline.forms) {
    const id = cellId(prefix, formId);
    if (!forms.has(id)) forms.set(id, forms.size);
  }
  return { edges: new Map(outline.edges.map((e, i) => [cellId(prefix, e.id), i])), forms };
}

// A cell's key: its z-order, then edges, forms and rows in their places, then the cells the plan
// does not place (`UNPLACED`), in the order they stand.
type Key = readonly [z: number, group: number, place: number, row: number];
const UNPLACED = 3;

function keyOf(places: PlanPlaces, cell: Cell, standing: number): Key {
  const z = cell.getZIndex() ?? 0;
  const id = String(cell.id);
  if (cell.isEdge()) {
    const at = places.edges.get(id);
    return at === undefined ? [z, UNPLACED, standing, 0] : [z, 0, at, 0];
  }
  const kind = kindOf(cell) ?? "";
  const form = places.forms.get(id);
  if (kind === "step" && form !== undefined) return [z, 1, form, 0];
  const parent = cell.getParent();
  const parentAt = parent && ROW_KINDS.includes(kind) ? places.forms.get(String(parent.id)) : undefined;
  if (parent?.isNode() && parentAt !== undefined) return [z, 2, parentAt, childNodes(parent).indexOf(cell as Node)];
  return [z, UNPLACED, standing, 0];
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
  const kept = canvasCache(graph, "plan-order", () => ({ version: -1 }));
  const changed = every || kept.version < 0 ? "every" : state.changedSince(kept.version);
  if (changed === "every") orderAll(graph, places);
  else placeChanged(graph, places, changed);
  kept.version = state.version;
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

/** Whether the planned forms and edges among `cells` stand in their places' order. */
function formsAndEdgesInOrder(cells: readonly Cell[], places: PlanPlaces): boolean {
  let [form, edge] = [-1, -1];
  for (const cell of cells) {
    const id = String(cell.id);
    const f = places.forms.get(id);
    if (f !== undefined) {
      if (f < form) return false;
      form = f;
      continue;
    }
    const e = places.edges.get(id);
    if (e === undefined) continue;
    if (e < edge) return false;
    edge = e;
  }
  return true;
}

/** Takes the changed cells the plan places out of the order and puts each back where it belongs. */
function placeChanged(graph: Graph, places: PlanPlaces, changed: ReadonlySet<Cell>): void {
  const collection = graph.model.collection as unknown as Collection;
  const moving = new Set<Cell>();
  const take = (cell: Cell) => {
    // A cell removed may have left its id to a new one.
    if (graph.getCellById(String(cell.id)) === cell && keyOf(places, cell, 0)[1] !== UNPLACED) moving.add(cell);
  };
  for (const cell of changed) {
    take(cell);
    if (cell.isNode() && kindOf(cell) === "step") for (const row of childNodes(cell)) take(row);
  }
  const rest = collection.cells.filter((cell) => !moving.has(cell));
  // A document may list the forms or edges that stayed in another order too (one from the Source view).
  if (!formsAndEdgesInOrder(rest, places)) return orderAll(graph, places);
  if (moving.size === 0) return;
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
