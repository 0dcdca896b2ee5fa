// A large guide drawn on a new canvas is shown in steps, the forms nearest the middle of the view
// first: the view shows its part of the guide at once, and the page keeps drawing frames while the
// rest is added. Each step adds the forms of its part and the edges that reach them; the last
// brings order and routing in line, so the cells end exactly as a whole load leaves them. Steps are
// sized by how long the one before took with the frame drawn after it, so that each stays within a
// frame budget.
import type { Graph } from "@antv/x6";
import { formRowCounts } from "./cell-plan.ts";
import { dedupeFlowGraphFields } from "./dedupe-fields.ts";
import { formHeight } from "./geometry.ts";
import type { FlowGraph, FlowGraphEdge, FlowGraphNode, JsonObject } from "./model.ts";
import { FORM_WIDTH } from "./palette.ts";

/** Guides of up to this many forms are drawn in one step. */
export const ONE_STEP_FORMS = 150;
/**
 * A step after the first aims at this long from its start to the start of the next, the page's
 * drawing of what it added included. A step can cost twice what the one before it foretold (new
 * code still being compiled, a collection of the page's memory), so this is half the longest the
 * page may go without drawing a frame.
 */
const STEP_MS = 50;
const MIN_STEP_FORMS = 8;
const MAX_STEP_FORMS = 400;

/**
 * Marked when a new canvas that shows its document in steps has drawn the first view's forms, with
 * that document's id: the benchmarks time how soon the user sees the guide by it.
 */
export const CANVAS_SHOWN_MARK = "canvas-shown";

export function markShown(document: JsonObject): void {
  performance.clearMarks(CANVAS_SHOWN_MARK);
  performance.mark(CANVAS_SHOWN_MARK, { detail: { documentId: typeof document.id === "string" ? document.id : null } });
}

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

const isForm = (node: FlowGraphNode) => node.kind === "step";

/** The box around every form of `model`, each `rows` rows high, or undefined when it has none. */
export function formsBox(model: FlowGraph, rows: ReadonlyMap<string, number> = formRowCounts(model)): Area | undefined {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const node of model.nodes) {
    if (!isForm(node)) continue;
    left = Math.min(left, node.x);
    top = Math.min(top, node.y);
    right = Math.max(right, node.x + FORM_WIDTH);
    bottom = Math.max(bottom, node.y + formHeight(rows.get(node.id) ?? 0));
  }
  return left === Infinity ? undefined : { x: left, y: top, width: right - left, height: bottom - top };
}

/** The forms of a guide in the order they are shown, and how many of them the first step shows. */
export interface ShowingOrder {
  forms: string[];
  first: number;
}

/**
 * Every form that meets `first`, then the others nearest its middle first; undefined when the guide
 * is drawn in one step: a small guide, or one with a field card outside every form (whose place
 * depends on the whole canvas).
 */
export function showingOrder(model: FlowGraph, first: Area, rows: ReadonlyMap<string, number> = formRowCounts(model)): ShowingOrder | undefined {
  const forms = model.nodes.filter(isForm);
  const loose = model.nodes.some((node) => !isForm(node) && node.parentId === undefined);
  if (forms.length <= ONE_STEP_FORMS || loose) return undefined;
  const centre = { x: first.x + first.width / 2, y: first.y + first.height / 2 };
  const meets = (node: FlowGraphNode) =>
    node.x < first.x + first.width && node.x + FORM_WIDTH > first.x && node.y < first.y + first.height && node.y + formHeight(rows.get(node.id) ?? 0) > first.y;
  const seen: FlowGraphNode[] = [];
  const others: FlowGraphNode[] = [];
  for (const node of forms) (meets(node) ? seen : others).push(node);
  const distance = new Map(others.map((node) => [node, Math.hypot(node.x + FORM_WIDTH / 2 - centre.x, node.y - centre.y)]));
  others.sort((a, b) => distance.get(a)! - distance.get(b)!);
  return { forms: [...seen, ...others].map((node) => node.id), first: Math.max(1, seen.length) };
}

/** How many forms the next step adds, from how long the last one (with its frame) took to add `added` forms. */
export function nextStepForms(added: number, ms: number): number {
  const fitting = Math.round((added * STEP_MS) / Math.max(ms, 1));
  return Math.min(MAX_STEP_FORMS, Math.max(MIN_STEP_FORMS, fitting));
}

/**
 * Runs `grow` with the graph's cells left in the order they were added: sorting every cell by
 * z-order after each batch costs the more the more the canvas holds, and the last step of a load
 * puts every cell in order once.
 */
export function unsorted(graph: Graph, grow: () => void): void {
  const collection = graph.model.collection;
  const byZOrder = collection.comparator;
  collection.comparator = null;
  try {
    grow();
  } finally {
    collection.comparator = byZOrder;
  }
}

function push<T>(map: Map<string, T[]>, key: string, value: T): void {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/**
 * The parts of a model that the steps of a load add, one after the other: each holds the forms it
 * adds with their rows, and the edges between those forms and the forms of the parts before. The
 * model (with its fields deduplicated, as a load has them) is indexed once, so a part costs what it
 * holds, not what was shown before it.
 */
export class StepParts {
  private readonly forms = new Map<string, FlowGraphNode>();
  private readonly rows = new Map<string, FlowGraphNode[]>();
  private readonly edges = new Map<string, FlowGraphEdge[]>();
  private readonly shown = new Set<string>();

  constructor(model: FlowGraph) {
    const { nodes } = dedupeFlowGraphFields(model);
    for (const node of nodes) {
      if (isForm(node)) this.forms.set(node.id, node);
      else if (node.parentId !== undefined) push(this.rows, node.parentId, node);
    }
    for (const edge of model.edges) {
      push(this.edges, edge.from, edge);
      if (edge.to !== edge.from) push(this.edges, edge.to, edge);
    }
  }

  /** The forms of `formIds` that no part held yet, with their rows and their edges to every form shown. */
  next(formIds: readonly string[]): FlowGraph {
    const fresh = formIds.filter((id) => this.forms.has(id) && !this.shown.has(id));
    for (const id of fresh) this.shown.add(id);
    const nodes: FlowGraphNode[] = [];
    const edges = new Set<FlowGraphEdge>();
    for (const id of fresh) {
      nodes.push(this.forms.get(id)!, ...(this.rows.get(id) ?? []));
      for (const edge of this.edges.get(id) ?? []) if (this.shown.has(edge.from) && this.shown.has(edge.to)) edges.add(edge);
    }
    return { nodes, edges: [...edges] };
  }
}
