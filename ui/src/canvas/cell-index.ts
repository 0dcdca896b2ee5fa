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

function add(index: CellIndex, node: Node): void {
  const { kind, map, key } = placeOf(index, node);
  const list = index.byKind.get(kind);
  if (list) list.push(node);
  else index.byKind.set(kind, [node]);
  if (map && !map.has(key)) map.set(key, node);
}

function remove(index: CellIndex, node: Node): void {
  const { kind, map, key } = placeOf(index, node);
  const list = index.byKind.get(kind) ?? [];
  const at = list.indexOf(node);
  if (at >= 0) list.splice(at, 1);
  if (!map || map.get(key) !== node) return;
  map.delete(key);
  // The next node of the same owner, in the graph's order, is found under it now.
  const next = list.find((other) => placeOf(index, other).key === key);
  if (next) map.set(key, next);
}

function build(graph: Graph): CellIndex {
  const index: CellIndex = { byKind: new Map(), formById: new Map(), firstCardByField: new Map(), decorationByOwner: new Map() };
  // The graph's order of cells, which exporting follows too.
  for (const cell of graph.getCells()) if (cell.isNode()) add(index, cell);
  return index;
}

const identityChanged = (current: unknown, previous: unknown): boolean => {
  const a = (current ?? {}) as IdentityData;
  const b = (previous ?? {}) as IdentityData;
  return IDENTITY_KEYS.some((k) => a[k] !== b[k]);
};

/** The lookups of the canvas on `graph`, kept in step with its nodes from the first use on. */
function indexSlot(graph: Graph): { index: CellIndex | undefined } {
  return canvasCache(graph, "cell-index", () => {
    const slot: { index: CellIndex | undefined } = { index: undefined };
    const stale = () => (slot.index = undefined);
    // A node is added after every other one, so appending keeps the order a rebuild would give.
    graph.on("node:added", ({ node }: { node: Node }) => {
      if (slot.index) add(slot.index, node);
    });
    graph.on("node:removed", ({ node }: { node: Node }) => {
      if (slot.index) remove(slot.index, node);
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
  slot.index ??= build(graph);
  return slot.index;
}

/** Drops the lookups after the graph's cells were put in another order. */
export function forgetCellIndex(graph: Graph): void {
  indexSlot(graph).index = undefined;
}
