// What the canvas takes from the editing model, in one place.
// TEMPORARY copies of the model's small rules until ui/src/model lands; replaced by re-exports.

export type JsonObject = Record<string, unknown>;

export interface FlowGraphNode {
  id: string;
  kind: "step" | "field" | "field-projection" | "known-show" | "known-prefill";
  label: string;
  typeLabel?: string;
  required?: boolean;
  role?: string;
  publish?: boolean;
  unpublish?: boolean;
  fieldIds?: string[];
  parentId?: string;
  x: number;
  y: number;
  known?: unknown;
  prefill?: unknown;
}

export interface FlowGraphEdge {
  id: string;
  from: string;
  to: string;
  kind: string;
  label?: string;
}

export interface FlowGraph {
  nodes: FlowGraphNode[];
  edges: FlowGraphEdge[];
}

export interface FlowEdge {
  from?: string;
  to?: string;
  kind?: string;
  label?: string;
}

const isObject = (v: unknown): v is JsonObject => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

export function findGuide(document: unknown, guideId?: string | null): JsonObject | undefined {
  const guides = isObject(document) && Array.isArray(document.flowGuides) ? document.flowGuides : [];
  if (guideId == null) return guides.find(isObject);
  return guides.find((g): g is JsonObject => isObject(g) && g.id === guideId);
}

export function dedupeEdges(edges: readonly FlowEdge[]): FlowEdge[] {
  const out: FlowEdge[] = [];
  const at = new Map<string, number>();
  for (const e of edges) {
    if (!e.from || !e.to) continue;
    const key = JSON.stringify([e.from, e.to]);
    const i = at.get(key);
    if (i === undefined) {
      at.set(key, out.length);
      out.push(e);
    } else if (out[i]!.kind !== e.kind && e.kind === "choice") {
      out[i] = e;
    }
  }
  return out;
}

export function edgesBetweenForms(edges: unknown, formIds: readonly string[]): FlowEdge[] {
  const ids = new Set(formIds.filter((id) => id !== ""));
  const list = Array.isArray(edges) ? edges.filter(isObject) : [];
  return dedupeEdges(
    list
      .map((e) => ({ from: text(e.from), to: text(e.to), kind: text(e.kind), label: text(e.label) }))
      .filter((e) => e.from !== undefined && e.to !== undefined && ids.has(e.from) && ids.has(e.to)),
  );
}

export function countOutgoing(edges: readonly FlowEdge[], formId: string) {
  let alwaysOutCount = 0;
  let outCount = 0;
  for (const e of edges) {
    if (e.from !== formId) continue;
    if (e.kind === "choice" && e.to === formId) continue;
    outCount++;
    if (e.kind === "always") alwaysOutCount++;
  }
  return { alwaysOutCount, outCount };
}

export function countIncoming(edges: readonly FlowEdge[], formId: string) {
  let alwaysInCount = 0;
  let inCount = 0;
  for (const e of edges) {
    if (e.to !== formId || e.from === formId) continue;
    inCount++;
    if (e.kind === "always") alwaysInCount++;
  }
  return { alwaysInCount, inCount };
}

const int = (v: unknown): number | undefined => (typeof v === "number" && Number.isInteger(v) ? v : undefined);

export function clampChoiceBounds(a: number, n: number, given: { chooseMin?: unknown; chooseMax?: unknown }) {
  if (n <= 0) return { alwaysOutCount: 0, outCount: 0, chooseMin: 1, chooseMax: 0 };
  let lo = int(given.chooseMin) ?? Math.min(Math.max(a, 1), n);
  let hi = int(given.chooseMax) ?? n;
  lo = Math.max(lo, a, 1);
  hi = Math.max(hi, a);
  lo = Math.min(lo, n);
  hi = Math.min(hi, n);
  if (lo > hi) lo = hi;
  lo = Math.max(lo, 1);
  if (lo > hi) hi = lo;
  hi = Math.min(hi, n);
  lo = Math.min(lo, hi);
  return { alwaysOutCount: a, outCount: n, chooseMin: lo, chooseMax: hi };
}

export function clampJoinAmounts(a: number, n: number, given: { continueAmount?: unknown; cancelAmount?: unknown }) {
  if (n <= 0) return { alwaysInCount: 0, inCount: 0, continueAmount: 1, cancelAmount: 1 };
  let c = int(given.continueAmount) ?? a;
  let k = int(given.cancelAmount) ?? Math.max(1, a);
  c = Math.max(1, Math.min(c, n));
  k = Math.max(1, Math.min(k, n));
  if (c > k) c = k;
  return { alwaysInCount: a, inCount: n, continueAmount: c, cancelAmount: k };
}

export const pathBadgeText = (b: { chooseMin: number; chooseMax: number }) => `${b.chooseMin}-${b.chooseMax}`;
export const incomingBadgeText = (j: { continueAmount: number; cancelAmount: number }) =>
  `${j.continueAmount}-${j.cancelAmount}`;

export function joinAmountWarning(j: { alwaysInCount: number; inCount: number; cancelAmount: number }) {
  if (j.inCount < 2 || j.alwaysInCount <= j.cancelAmount) return undefined;
  return `Cancel amount ${j.cancelAmount} leaves Always arrivals unreachable (${j.alwaysInCount} Always).`;
}

export const roleName = (role?: unknown): string => (typeof role === "string" && role.trim() !== "" ? role.trim() : "Starter");
const isSystemRole = (role?: unknown) => typeof role === "string" && role.trim() === "System";
const isUnpublishSystemRole = (role?: unknown) => typeof role === "string" && role.trim() === "System (Unpublish)";

function labelBegins(label: unknown, word: string): boolean {
  if (typeof label !== "string") return false;
  const t = label.trim();
  if (t.slice(0, word.length).toLowerCase() !== word) return false;
  const next = t.charAt(word.length);
  return next === "" || !/[A-Za-z0-9_]/.test(next);
}

export interface StepKindInput {
  label?: unknown;
  role?: unknown;
  publish?: unknown;
  unpublish?: unknown;
}

export function isPublishStep(step: StepKindInput): boolean {
  if (step.unpublish === true || isUnpublishSystemRole(step.role) || labelBegins(step.label, "unpublish")) return false;
  if (step.publish === true || isSystemRole(step.role)) return true;
  return labelBegins(step.label, "publish");
}

export function isUnpublishStep(step: StepKindInput): boolean {
  if (isPublishStep(step)) return false;
  if (step.unpublish === true || isUnpublishSystemRole(step.role)) return true;
  return labelBegins(step.label, "unpublish");
}

export function roleInitials(role?: unknown): string {
  if (isSystemRole(role)) return "SYS";
  const n = roleName(role);
  const words = n.split(/[\s/_-]+/).filter((w) => w !== "");
  if (words.length >= 2) return Array.from(words[0]!)[0]! + Array.from(words[1]!)[0]!;
  const two = Array.from(n.replace(/\s/g, "")).slice(0, 2).join("");
  return two === "" ? "??" : two;
}

export const isAutoFormLabel = (label: unknown): boolean =>
  typeof label !== "string" || label.trim() === "" || label.trim().startsWith("Unnamed-Form-");

export function nextUnnamedFormLabel(labels: readonly unknown[]): string {
  let n = 0;
  for (const l of labels) {
    const m = typeof l === "string" ? /^Unnamed-Form-(\d+)$/.exec(l.trim()) : null;
    if (m) n = Math.max(n, Number(m[1]));
  }
  return `Unnamed-Form-${n + 1}`;
}

export const newUuid = (): string => crypto.randomUUID();
