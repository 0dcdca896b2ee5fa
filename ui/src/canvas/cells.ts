// The canvas finds its cells by the "kind" of their data record alone; these lookups are the one
// place that reads those records.
import type { Cell, Graph, Node } from "@antv/x6";
import { isPublishStep, isUnpublishStep, type JsonObject } from "./model.ts";
import { cellIndex, decorationKey } from "./cell-index.ts";
import type { Rect } from "./geometry.ts";
import { MODEL_KINDS, ROW_KINDS } from "./cell-kinds.ts";

export type NodeKind =
  | "step"
  | "field"
  | "field-projection"
  | "known-show"
  | "known-prefill"
  | "step-ref"
  | "path-badge"
  | "incoming-badge"
  | "role-chip";

export { MODEL_KINDS, ROW_KINDS };

export interface CellData {
  kind?: string;
  logicalId?: string;
  role?: string;
  publish?: boolean;
  unpublish?: boolean;
  fieldId?: string;
  required?: boolean;
  known?: JsonObject;
  prefill?: JsonObject;
  edgeId?: string;
  sourceLogicalId?: string;
  targetLogicalId?: string;
  selfRoute?: boolean;
  formId?: string;
  warn?: boolean;
  fromLogicalId?: string;
  toLogicalId?: string;
  /** The whole text of a form's title, a row's name or a chip, of which the drawing may show less. */
  label?: string;
  /** The whole type text of a row. */
  typeLabel?: string;
}

export function dataOf(cell: Cell | null | undefined): CellData {
  const d: unknown = cell?.getData();
  return typeof d === "object" && d !== null ? (d as CellData) : {};
}

/** Replaces the given keys only: X6's own setData merges nested objects, which would mix KnownRefs. */
export function patchData(cell: Cell, patch: CellData): void {
  const data = dataOf(cell);
  // A write that changes nothing still copies the whole cell and redraws it.
  if (Object.entries(patch).every(([key, value]) => data[key as keyof CellData] === value)) return;
  cell.setData({ ...data, ...patch }, { overwrite: true });
}

export const kindOf = (cell: Cell | null | undefined): string | undefined => dataOf(cell).kind;

/** Whether `cell` itself is on the graph: a cell removed may have left its id to a new one. */
export const isOnGraph = (graph: Graph, cell: Cell): boolean => graph.getCellById(String(cell.id)) === cell;

/** The nodes of `kind`, in the graph's order. */
export const nodesOfKind = (graph: Graph, kind: string): Node[] => [...(cellIndex(graph).byKind.get(kind) ?? [])];

const ofKind = (kind: string) => (graph: Graph): Node[] => nodesOfKind(graph, kind);

export const formNodes = ofKind("step");
export const fieldCards = ofKind("field");
export const projections = ofKind("field-projection");
export const pathBadges = ofKind("path-badge");
export const incomingBadges = ofKind("incoming-badge");
export const roleChips = ofKind("role-chip");
export const stepRefChips = ofKind("step-ref");

// What a node's data and props give, worked out again only after they changed, held on the node.
const CHILDREN = Symbol("children");
const FORM_KIND = Symbol("form kind");

interface Memos {
  [CHILDREN]?: { ids: unknown; nodes: Node[] };
  [FORM_KIND]?: FormKind;
}

const memosOf = (node: Node): Memos => node as Node & Memos;

/** The node's children that are nodes, in their order. */
export function childNodes(node: Node): Node[] {
  // X6 looks every child up by id on each call; the lookups are kept until the list of ids
  // changes, which gives it a new array.
  const ids: unknown = node.getProp("children");
  const memos = memosOf(node);
  const known = memos[CHILDREN];
  if (known && known.ids === ids) return known.nodes;
  const nodes = (node.getChildren() ?? []).filter((c): c is Node => c.isNode());
  memos[CHILDREN] = { ids, nodes };
  return nodes;
}

const childrenOfKind = (form: Node, kinds: readonly string[]): Node[] => childNodes(form).filter((c) => kinds.includes(kindOf(c) ?? ""));

export const childFieldCards = (form: Node) => childrenOfKind(form, ["field"]);
export const childProjections = (form: Node) => childrenOfKind(form, ["field-projection"]);
export const childKnownRows = (form: Node) => childrenOfKind(form, ["known-show", "known-prefill"]);

export function findForm(graph: Graph, formId: string | null | undefined): Node | undefined {
  return formId ? cellIndex(graph).formById.get(formId) : undefined;
}

export function findFieldCard(graph: Graph, fieldId: string | null | undefined): Node | undefined {
  return fieldId ? cellIndex(graph).firstCardByField.get(fieldId) : undefined;
}

/** A form's path badge, incoming badge or role chip, or an edge's step reference chip. */
export function findDecoration(graph: Graph, kind: string, owner: string | null | undefined): Node | undefined {
  return owner ? cellIndex(graph).decorationByOwner.get(decorationKey(kind, owner)) : undefined;
}

export function parentForm(node: Node): Node | undefined {
  const parent = node.getParent();
  return parent && parent.isNode() && kindOf(parent) === "step" ? parent : undefined;
}

const nonEmpty = (s: string | undefined): string | undefined => (s ? s : undefined);

export function formIdOf(node: Node | null | undefined): string | undefined {
  if (!node) return undefined;
  const data = dataOf(node);
  if (data.kind === "step") return nonEmpty(data.logicalId);
  if (data.kind === "step-ref") return nonEmpty(data.sourceLogicalId);
  if (ROW_KINDS.includes(data.kind ?? "")) {
    const form = parentForm(node);
    return form ? nonEmpty(dataOf(form).logicalId) : undefined;
  }
  return undefined;
}

export const fieldIdOf = (node: Node | null | undefined): string | undefined =>
  kindOf(node) === "field" ? nonEmpty(dataOf(node).fieldId) : undefined;

export function firstLine(text: unknown): string {
  if (typeof text !== "string") return "";
  const end = text.indexOf("\n");
  return end < 0 ? text : text.slice(0, end);
}

/**
 * The attributes a node gives one part of its markup, read straight from the node: X6's path lookup
 * costs more than the whole rest of a pass over a large canvas.
 */
export function partAttrs(node: Node, part: string): Readonly<Record<string, unknown>> | undefined {
  const attrs = node.getProp("attrs") as Record<string, Record<string, unknown> | undefined> | undefined;
  return attrs?.[part];
}

// The whole text lives in the data record; a cell that keeps none there (a badge) draws its whole text.
function textOf(node: Node, key: "label" | "typeLabel"): string {
  const whole = dataOf(node)[key];
  if (typeof whole === "string") return whole;
  const t = partAttrs(node, key)?.text;
  return typeof t === "string" ? t : "";
}

export const titleOf = (node: Node): string => textOf(node, "label");

export const typeLabelOf = (node: Node): string => textOf(node, "typeLabel");

interface FormKind {
  title: string;
  data: CellData;
  publish: boolean;
  unpublish: boolean;
}

// A form's kind is read from its title and data on every pass over the forms; it is worked out
// again only after either changed.
function formKind(form: Node): FormKind {
  const title = titleOf(form);
  const data = dataOf(form);
  const known = memosOf(form)[FORM_KIND];
  if (known && known.title === title && known.data === data) return known;
  const role = typeof data.role === "string" && data.role.trim() !== "" ? data.role.trim() : undefined;
  const label = firstLine(title);
  const publish = isPublishStep({ label, role, publish: data.publish === true, unpublish: data.unpublish === true });
  const unpublish = !publish && isUnpublishStep({ label, role, unpublish: data.unpublish === true });
  const kind = { title, data, publish, unpublish };
  memosOf(form)[FORM_KIND] = kind;
  return kind;
}

export function isPublishNode(form: Node | undefined): boolean {
  return form !== undefined && kindOf(form) === "step" && formKind(form).publish;
}

export function isUnpublishNode(form: Node | undefined): boolean {
  return form !== undefined && kindOf(form) === "step" && formKind(form).unpublish;
}

export const isPublishOrUnpublishNode = (form: Node | undefined): boolean => isPublishNode(form) || isUnpublishNode(form);

export const isOrdinaryForm = (node: Node | undefined): node is Node =>
  node !== undefined && kindOf(node) === "step" && !isPublishOrUnpublishNode(node);

export function boxOf(node: Node): Rect {
  const p = node.getPosition();
  const s = node.getSize();
  return { x: p.x, y: p.y, width: s.width, height: s.height };
}
