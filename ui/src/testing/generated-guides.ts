// Seeded random documents with awkward guides: missing ids, duplicate and dangling edges, self-loops,
// older member names, unknown keys, steps of other kinds, system roles and stray role names.

import type { Json, JsonObject } from "../model/json.ts";

export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const LABELS = ["Publish", "publish listing", "Unpublish", "Unpublish old", "Review", "Unnamed-Form-2", "", " Order ", "Publishing"];
const ROLES = ["Starter", "System", "System (Unpublish)", "Buyer", "Buy", "Seller", " Clerk ", ""];
const FIELDS = ["a", "b", "c", "d", "e"];

export function generatedDocument(seed: number): JsonObject {
  const random = seededRandom(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T;
  const chance = (p: number) => random() < p;
  const some = <T>(list: readonly T[]) => list.filter(() => chance(0.35));
  const stepCount = 1 + Math.floor(random() * 7);
  const ids = Array.from({ length: stepCount }, (_, i) => `s${i}`);
  const ref = (): JsonObject => ({
    process: pick(["self", " self ", "precededBy", "@a/other@1.0.0"]),
    flow: pick(["*", "", "s0"]),
    field: pick([...FIELDS, " a ", ""]),
    freshness: pick(["live", "copied", "stale"]),
    ...(chance(0.2) ? { path: pick(["x", " "]) } : {}),
  });
  const steps: Json[] = ids.map((id) => {
    if (chance(0.1)) return { op: "decide-next-step", id, options: [] };
    const step: JsonObject = { op: "collect-fields" };
    if (chance(0.9)) step.id = id;
    if (chance(0.8)) step.label = pick(LABELS);
    if (chance(0.8)) step.role = pick(ROLES);
    step.fields = some(FIELDS);
    if (chance(0.3)) step.show = Array.from({ length: 1 + Math.floor(random() * 3) }, ref);
    if (chance(0.2)) step.prefill = [{ target: pick(FIELDS), from: ref(), ...(chance(0.5) ? { onlyIfEmpty: chance(0.5) } : {}) }];
    if (chance(0.3)) step.layoutOrder = some(FIELDS);
    if (chance(0.2)) step.publish = true;
    if (chance(0.15)) step.unpublish = true;
    if (chance(0.3)) step[pick(["chooseMin", "choose-min", "unlockNumber"])] = Math.floor(random() * 4);
    if (chance(0.3)) step[pick(["chooseMax", "max-number"])] = Math.floor(random() * 4);
    if (chance(0.3)) step[pick(["continueAmount", "enableNumber"])] = Math.floor(random() * 3);
    if (chance(0.3)) step[pick(["cancelAmount", "cancel-number"])] = Math.floor(random() * 3) + 0.5 * Number(chance(0.2));
    if (chance(0.2)) step["assignment-strategy"] = pick(["direct", "pull-claim"]);
    if (chance(0.1)) step.triggers = [{ definitionId: "@a/other@1.0.0", mode: "wait" }];
    if (chance(0.1)) step["x-extra"] = { kept: true };
    return step;
  });
  const edges: Json[] = Array.from({ length: Math.floor(random() * stepCount * 2) }, () => ({
    from: pick([...ids, "", "ghost"]),
    to: pick([...ids, "ghost"]),
    kind: pick(["always", "choice"]),
    ...(chance(0.1) ? { label: "go" } : {}),
  }));
  const guide: JsonObject = {
    id: "main",
    roles: some(ROLES),
    steps,
    edges,
    ...(chance(0.3) ? { incompatibleRoles: [{ a: pick(ROLES), b: pick(ROLES) }] } : {}),
    ...(chance(0.5) ? { layout: { steps: { s0: { x: 1, y: 2 } }, fields: {} } } : {}),
  };
  return {
    id: "@gen/doc@1.0.0",
    fields: FIELDS.map((fieldId) => ({ fieldId, label: fieldId.toUpperCase() })),
    flowGuides: chance(0.2) ? [guide, { ...guide, id: "second" }] : [guide],
  };
}

/** A guide of `count` forms on a grid: fields, known rows, choices with labels, a Publish step. */
export function gridGuide(count: number): JsonObject {
  const steps: JsonObject[] = [];
  const edges: JsonObject[] = [];
  const positions: JsonObject = {};
  for (let i = 0; i < count; i++) {
    const id = `form-${i}`;
    steps.push({
      op: "collect-fields",
      id,
      label: `Form ${i}`,
      role: i % 5 === 0 ? "Clerk" : "Starter",
      fields: i % 4 === 0 ? [] : [["a", "b", "c"][i % 3]!],
      ...(i % 9 === 0 ? { show: [{ process: "self", flow: "*", field: "d", freshness: "live" }] } : {}),
      ...(i === count - 1 ? { publish: true, fields: [] } : {}),
    });
    positions[id] = { x: 80 + (i % 20) * 300, y: 80 + Math.floor(i / 20) * 220 };
    if (i > 0) edges.push({ from: `form-${i - 1}`, to: id, kind: "always" });
    if (i % 7 === 0 && i + 3 < count) edges.push({ from: id, to: `form-${i + 3}`, kind: "choice", label: "skip" });
  }
  const fields = ["a", "b", "c", "d"].map((fieldId) => ({ fieldId, label: fieldId.toUpperCase(), shape: { kind: "string" } }));
  return { id: "large", fields, flowGuides: [{ id: "main", roles: ["Starter", "Clerk"], steps, edges, layout: { steps: positions, fields: {} } }] };
}
