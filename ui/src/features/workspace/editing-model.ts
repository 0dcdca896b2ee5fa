// TODO: replace with the editing model's own modules (ui/src/model/) once they land; these are small
// stand-ins with the model's function names so the workspace can be built and tested meanwhile.
import type { Json, JsonObject } from "../../bridge/records.ts";

type Obj = JsonObject;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const list = (v: unknown): Json[] => (Array.isArray(v) ? v : []);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

export function newUuid(): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === "function") return c.randomUUID();
  const b = new Uint8Array(16);
  c.getRandomValues(b);
  b[6] = ((b[6] ?? 0) & 0x0f) | 0x40;
  b[8] = ((b[8] ?? 0) & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function findGuide(document: Obj, guideId?: string): Obj | undefined {
  const guides = list(document.flowGuides).filter(isObj);
  return guideId === undefined ? guides[0] : guides.find((g) => g.id === guideId);
}

export function normalizeFlowGuides(document: Obj): Obj {
  return { ...document };
}

export function rewriteTextKinds<T extends Json>(value: T): T {
  if (Array.isArray(value)) {
    const items = value.map((v) => rewriteTextKinds(v));
    return (items.some((v, i) => v !== value[i]) ? items : value) as T;
  }
  if (!isObj(value)) return value;
  let changed = false;
  const out: Obj = {};
  for (const [k, v] of Object.entries(value)) {
    const next = k === "kind" && v === "text" ? "string" : rewriteTextKinds(v);
    if (next !== v) changed = true;
    out[k] = next;
  }
  return (changed ? out : value) as T;
}

export function displayErrorText(message: string): string {
  return message
    .replaceAll("`string`", "`text`")
    .replaceAll("'string'", "'text'")
    .replaceAll("`timestamp`", "`Date`")
    .replaceAll("'timestamp'", "'Date'");
}

export function nextUnnamedFormLabel(labels: string[]): string {
  let n = 0;
  for (const label of labels) {
    const m = /^Unnamed-Form-(\d+)$/.exec(label.trim());
    if (m) n = Math.max(n, Number(m[1]));
  }
  return `Unnamed-Form-${n + 1}`;
}

export function defaultFormPosition(i: number): { x: number; y: number } {
  return { x: 80 + (i % 3) * 360, y: 80 + Math.floor(i / 3) * 280 };
}

export function ensureFlowGuide(document: Obj): Obj {
  if (list(document.flowGuides).length > 0) return normalizeFlowGuides(document);
  const step = { op: "collect-fields", id: newUuid(), fields: [], label: "Form 1", role: "Starter" };
  return { ...document, flowGuides: [{ id: "main", label: "Main", roles: ["Starter"], steps: [step], edges: [] }] };
}

export function isSystemRole(role?: unknown): boolean {
  return text(role).trim() === "System";
}

export function formRowOrder(fields: Json[], show: Json[], layoutOrder: Json[]): string[] | undefined {
  const ids = [...fields.map(text), ...show.filter(isObj).map((s) => text(s.field))].filter((x) => x !== "");
  const ordered = layoutOrder.map(text).filter((x) => ids.includes(x));
  const rest = ids.filter((x) => !ordered.includes(x));
  const all = [...new Set([...ordered, ...rest])];
  return all.length > 0 ? all : undefined;
}

function mapSteps(guide: Obj, f: (step: Obj) => Obj): Obj {
  return { ...guide, steps: list(guide.steps).map((s) => (isObj(s) ? f(s) : s)) };
}

export function deleteForm(document: Obj, formId: string, guideId?: string): Obj {
  const guide = findGuide(document, guideId);
  if (!guide || !list(guide.steps).some((s) => isObj(s) && s.op === "collect-fields" && s.id === formId)) return document;
  const layout = isObj(guide.layout) ? guide.layout : {};
  const steps = { ...(isObj(layout.steps) ? layout.steps : {}) };
  delete steps[formId];
  const fields = Object.fromEntries(
    Object.entries(isObj(layout.fields) ? layout.fields : {}).filter(([, v]) => !(isObj(v) && v.stepId === formId)),
  );
  const next: Obj = {
    ...guide,
    steps: list(guide.steps).filter((s) => !(isObj(s) && s.id === formId)),
    edges: list(guide.edges).filter((e) => !(isObj(e) && (e.from === formId || e.to === formId))),
    layout: { ...layout, steps, fields },
  };
  return { ...document, flowGuides: list(document.flowGuides).map((g) => (g === guide ? next : g)) };
}

export function deleteField(document: Obj, fieldId: string): Obj {
  if (!list(document.fields).some((f) => isObj(f) && f.fieldId === fieldId)) return document;
  const guides = list(document.flowGuides).map((g) =>
    isObj(g)
      ? mapSteps(g, (s) =>
          list(s.fields).includes(fieldId) ? { ...s, fields: list(s.fields).filter((x) => x !== fieldId) } : s,
        )
      : g,
  );
  return { ...document, fields: list(document.fields).filter((f) => !(isObj(f) && f.fieldId === fieldId)), flowGuides: guides };
}

export function addPublishStep(document: Obj, _guideId?: string): { document: Obj; formId: string } {
  return { document, formId: "" };
}

export function ensureUnpublishPartner(document: Obj, _guideId?: string): { document: Obj; formId: string } {
  return { document, formId: "" };
}

export interface FlowGraph {
  nodes: Obj[];
  edges: Obj[];
}

export function documentToFlowGraph(_document: Obj, _guideId: string | undefined, _labels: Record<string, string>): FlowGraph {
  return { nodes: [], edges: [] };
}

export function flowGraphToDocument(document: Obj, _graph: FlowGraph, _guideId?: string): Obj {
  return document;
}

export async function autoLayout(graph: FlowGraph): Promise<FlowGraph> {
  return graph;
}

export function packageVersion(id: string): string | undefined {
  const t = id.trim();
  const at = t.lastIndexOf("@");
  if (!t.startsWith("@") || at <= t.indexOf("/") || t.indexOf("/") < 0) return undefined;
  const v = t.slice(at + 1).trim();
  return v === "" ? undefined : v;
}

function packageCoordinate(id: string): string {
  const t = id.trim();
  const at = t.lastIndexOf("@");
  return at > 0 ? t.slice(0, at) : t;
}

function triple(id: string): number[] | undefined {
  const parts = packageVersion(id)?.split(".");
  if (!parts || parts.length > 3 || !parts.every((p) => /^(\d+|[xX*])$/.test(p))) return undefined;
  return [0, 1, 2].map((i) => (/^\d+$/.test(parts[i] ?? "") ? Number(parts[i]) : 0));
}

export function compareVersionedIds(a: string, b: string): number {
  const ta = triple(a);
  const tb = triple(b);
  if (ta && tb) return (ta[0]! - tb[0]!) || (ta[1]! - tb[1]!) || (ta[2]! - tb[2]!);
  return a.localeCompare(b);
}

export function latestPerCoordinate<T extends { id: string }>(entries: T[]): T[] {
  const kept = new Map<string, T>();
  for (const e of entries) {
    const c = packageCoordinate(e.id);
    const k = kept.get(c);
    if (!k || compareVersionedIds(e.id, k.id) > 0) kept.set(c, e);
  }
  return [...kept.values()].sort((a, b) => a.id.localeCompare(b.id));
}

export function latestDraftPerFamily<T extends { packageId: string; updatedAt: string }>(drafts: T[]): T[] {
  const kept = new Map<string, T>();
  for (const d of drafts) {
    const c = packageCoordinate(d.packageId);
    const k = kept.get(c);
    const cmp = k ? compareVersionedIds(d.packageId, k.packageId) : 1;
    if (!k || cmp > 0 || (cmp === 0 && d.updatedAt.localeCompare(k.updatedAt) > 0)) kept.set(c, d);
  }
  return [...kept.values()].sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
}

export function writePositions(_document: Obj, _draftId: string | null): void {}

export function applyPositions(document: Obj, _draftId: string | null): Obj {
  return document;
}
