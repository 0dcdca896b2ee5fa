// TODO: replace with the editing model's document operations, auto layout, version ordering and
// layout cache (ui/src/model/) once they land; these are small stand-ins with the model's names.
import type { Json, JsonObject } from "../../model/json.ts";
import { findGuide } from "../../model/guide.ts";
import type { FlowGraph } from "../../model/flow-graph.ts";

type Obj = JsonObject;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const list = (v: unknown): Json[] => (Array.isArray(v) ? v : []);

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
