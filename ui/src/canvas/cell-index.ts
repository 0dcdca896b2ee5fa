// Lookups by kind and id, kept by each canvas, extended as nodes are added, shortened as they are
// removed, and rebuilt only after nodes were given another identity or another order, so scans over
// the canvas stay linear in its size and an edit costs what it changed.
import type { Graph, Node } from "@antv/x6";
import { canvasCache } from "./canvas-state.ts";

export interface CellIndex {
  byKind: Map<string, Node[]>;
  formById: Map<string, Node>;
  firstCardByField: Map<string, Node>;
  /** Badges and role chips by `${kind}:${formId}`, step reference chips by `step-ref:${edgeId}`. */
  decorationByOwner: Map<string, Node>;
}

// The data keys a lookup is built from; a change to any other key leaves the index as it is.
const IDENTITY_KEYS = ["kind", "logicalId", "fieldId", "formId", "edgeId"] as const;

type IdentityData = Partial<Record<(typeof IDENTITY_KEYS)[number], unknown>>;

const text = (v: unknown): string => (typeof v === "string" ? v : "");

export const decorationKey = (kind: string, owner: string): string => `${kind}:${owner}`;

/** Where a node stands in the lookups: its kind's list, and its owner's entry if it has an owner. */
function placeOf(index: CellIndex, node: Node): { kind: string; map?: Map<string, Node>; key: string } {
  const data = (node.getData() ?? {}) as IdentityData;
  const kind = text(data.kind);
  const owner = kind === "step" ? text(data.logicalId) : kind === "field" ? text(data.fieldId) : kind === "step-ref" ? text(data.edgeId) : text(data.formId);
  if (owner === "") return { kind, key: "" };
  if (kind === "step") return { kind, map: index.formById, key: owner };
  if (kind === "field") return { kind, map: index.firstCardByField, key: owner };
  return { kind, map: index.decorationByOwner, key: decorationKey(kind, owner) };
}

/** The lookups, and every node of each owner in the graph's order: an owner's entry is the first. */
interface Lookups {
  index: CellIndex;
  owners: Map<Map<string, Node>, Map<string, Node[]>>;
}

function ownersOf(lookups: Lookups, map: Map<string, Node>): Map<string, Node[]> {
  let owners = lookups.owners.get(map);
  if (!owners) lookups.owners.set(map, (owners = new Map()));
  return owners;
}

/** Puts `node` in `list` at `at`, or after every other node of it without `at`. */
const putIn = (list: Node[], node: Node, at = list.length) => list.splice(at, 0, node);

function dropFrom(list: Node[] | undefined, node: Node): void {
  const at = list ? list.indexOf(node) : -1;
  if (at >= 0) list!.splice(at, 1);
}

function add(lookups: Lookups, node: Node, placeIn: (list: Node[]) => number | undefined = () => undefined): void {
  const { index } = lookups;
  const { kind, map, key } = placeOf(index, node);
  const list = index.byKind.get(kind) ?? [];
  index.byKind.set(kind, list);
  putIn(list, node, placeIn(list));
  if (!map) return;
  const owners = ownersOf(lookups, map);
  const same = owners.get(key) ?? [];
  owners.set(key, same);
  putIn(same, node, placeIn(same));
  map.set(key, same[0]!);
}

function remove(lookups: Lookups, node: Node): void {
  const { index } = lookups;
  const { kind, map, key } = placeOf(index, node);
  dropFrom(index.byKind.get(kind), node);
  if (!map) return;
  const owners = ownersOf(lookups, map);
  const same = owners.get(key);
  dropFrom(same, node);
  // The next node of the same owner, in the graph's order, is found under it now.
  if (same?.[0]) map.set(key, same[0]);
  else {
    owners.delete(key);
    map.delete(key);
  }
}

function build(graph: Graph): Lookups {
  const lookups: Lookups = { index: { byKind: new Map(), formById: new Map(), firstCardByField: new Map(), decorationByOwner: new Map() }, owners: new Map() };
  // The graph's order of cells, which exporting follows too.
  for (const cell of graph.getCells()) if (cell.isNode()) add(lookups, cell);
  return lookups;
}

const identityChanged = (current: unknown, previous: unknown): boolean => {
  const a = (current ?? {}) as IdentityData;
  const b = (previous ?? {}) as IdentityData;
  return IDENTITY_KEYS.some((k) => a[k] !== b[k]);
};

/** The lookups of the canvas on `graph`, kept in step with its nodes from the first use on. */
function indexSlot(graph: Graph): { lookups: Lookups | undefined } {
  return canvasCache(graph, "cell-index", () => {
    const slot: { lookups: Lookups | undefined } = { lookups: undefined };
    const stale = () => (slot.lookups = undefined);
    // A node is added after every other one, so appending keeps the order a rebuild would give.
    graph.on("node:added", ({ node }: { node: Node }) => {
      if (slot.lookups) add(slot.lookups, node);
    });
    graph.on("node:removed", ({ node }: { node: Node }) => {
      if (slot.lookups) remove(slot.lookups, node);
    });
    graph.on("node:change:data", ({ current, previous }: { current?: unknown; previous?: unknown }) => {
      if (identityChanged(current, previous)) stale();
    });
    graph.on("model:reseted", stale);
    return slot;
  });
}

export function cellIndex(graph: Graph): CellIndex {
  const slot = indexSlot(graph);
  slot.lookups ??= build(graph);
  return slot.lookups.index;
}

/** Every card of the field, in the graph's order. */
export function cardsOfField(graph: Graph, fieldId: string): Node[] {
  const index = cellIndex(graph);
  return [...(ownersOf(indexSlot(graph).lookups!, index.firstCardByField).get(fieldId) ?? [])];
}

/** Drops the lookups after the graph's cells were put in another order. */
export function forgetCellIndex(graph: Graph): void {
  indexSlot(graph).lookups = undefined;
}

/** Follows `nodes` to the places in the graph's order they were moved to, every other node staying. */
export function placedAgain(graph: Graph, nodes: readonly Node[]): void {
  const lookups = indexSlot(graph).lookups;
  if (!lookups) return;
  for (const node of nodes) remove(lookups, node);
  const order = graph.model.collection;
  for (const node of nodes) {
    const at = order.indexOf(node);
    // The first of the list that stands after it in the graph.
    add(lookups, node, (list) => {
      let [lo, hi] = [0, list.length];
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (order.indexOf(list[mid]!) < at) lo = mid + 1;
        else hi = mid;
      }
      return lo;
    });
  }
}
