// The canvas finds its cells by the "kind" of their data record alone; these lookups are the one
// place that reads those records.
import type { Cell, Edge, Graph, Node } from "@antv/x6";
import { isPublishStep, isUnpublishStep, type JsonObject } from "./model.ts";
import { cellIndex } from "./cellIndex.ts";
import type { Rect } from "./geometry.ts";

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

export const ROW_KINDS: readonly string[] = ["field", "field-projection", "known-show", "known-prefill"];
export const MODEL_KINDS: readonly string[] = ["step", ...ROW_KINDS];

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
}

export function dataOf(cell: Cell | null | undefined): CellData {
  const d: unknown = cell?.getData();
  return typeof d === "object" && d !== null ? (d as CellData) : {};
}

/** Replaces the given keys only: X6's own setData merges nested objects, which would mix KnownRefs. */
export function patchData(cell: Cell, patch: CellData): void {
  cell.setData({ ...dataOf(cell), ...patch }, { overwrite: true });
}

export const kindOf = (cell: Cell | null | undefined): string | undefined => dataOf(cell).kind;

const ofKind = (kind: string) => (graph: Graph): Node[] => [...(cellIndex(graph).byKind.get(kind) ?? [])];

export const formNodes = ofKind("step");
export const fieldCards = ofKind("field");
export const projections = ofKind("field-projection");
export const pathBadges = ofKind("path-badge");
export const incomingBadges = ofKind("incoming-badge");
export const roleChips = ofKind("role-chip");
export const stepRefChips = ofKind("step-ref");

const childrenOfKind = (form: Node, kinds: readonly string[]): Node[] =>
  (form.getChildren() ?? []).filter((c): c is Node => c.isNode() && kinds.includes(kindOf(c) ?? ""));

export const childFieldCards = (form: Node) => childrenOfKind(form, ["field"]);
export const childProjections = (form: Node) => childrenOfKind(form, ["field-projection"]);
export const childKnownRows = (form: Node) => childrenOfKind(form, ["known-show", "known-prefill"]);

export function findForm(graph: Graph, formId: string | null | undefined): Node | undefined {
  return formId ? cellIndex(graph).formById.get(formId) : undefined;
}

export function findFieldCard(graph: Graph, fieldId: string | null | undefined): Node | undefined {
  return fieldId ? cellIndex(graph).firstCardByField.get(fieldId) : undefined;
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
  return typeof text === "string" ? (text.split("\n")[0] ?? "") : "";
}

export function titleOf(node: Node): string {
  const t: unknown = node.attr("label/text");
  return typeof t === "string" ? t : "";
}

export function typeLabelOf(node: Node): string {
  const t: unknown = node.attr("typeLabel/text");
  return typeof t === "string" ? t : "";
}

function stepKindInput(form: Node) {
  const data = dataOf(form);
  const role = typeof data.role === "string" && data.role.trim() !== "" ? data.role.trim() : undefined;
  return { label: firstLine(titleOf(form)), role, publish: data.publish === true, unpublish: data.unpublish === true };
}

export function isPublishNode(form: Node | undefined): boolean {
  return form !== undefined && kindOf(form) === "step" && isPublishStep(stepKindInput(form));
}

export function isUnpublishNode(form: Node | undefined): boolean {
  if (form === undefined || kindOf(form) !== "step" || isPublishNode(form)) return false;
  const k = stepKindInput(form);
  return isUnpublishStep({ label: k.label, role: k.role, unpublish: k.unpublish });
}

export const isPublishOrUnpublishNode = (form: Node | undefined): boolean => isPublishNode(form) || isUnpublishNode(form);

export const isOrdinaryForm = (node: Node | undefined): node is Node =>
  node !== undefined && kindOf(node) === "step" && !isPublishOrUnpublishNode(node);

export function boxOf(node: Node): Rect {
  const p = node.getPosition();
  const s = node.getSize();
  return { x: p.x, y: p.y, width: s.width, height: s.height };
}

export const edgeData = (edge: Edge): CellData => dataOf(edge);
