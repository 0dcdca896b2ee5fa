// The generated guides the canvas benchmarks run on.
import type { JsonObject } from "../src/canvas/model.ts";

/** A guide of `forms` forms in rows of ten, each listing `fieldsPerForm` fields of its own, joined in a chain with some loops back. */
export function guideDocument(forms: number, fieldsPerForm: number): JsonObject {
  const fields: JsonObject[] = [];
  const steps: JsonObject[] = [];
  const edges: JsonObject[] = [];
  const positions: JsonObject = {};
  for (let i = 0; i < forms; i++) {
    const ids = Array.from({ length: fieldsPerForm }, (_, k) => `f${i}_${k}`);
    for (const id of ids) fields.push({ fieldId: id, label: `Field ${id}`, shape: { kind: "string" } });
    steps.push({ op: "collect-fields", id: `s${i}`, label: `Form ${i}`, fields: ids, role: i % 3 === 0 ? "Starter" : "Clerk" });
    positions[`s${i}`] = { x: 80 + (i % 10) * 360, y: 80 + Math.floor(i / 10) * 280 };
    if (i > 0) edges.push({ from: `s${i - 1}`, to: `s${i}`, kind: i % 4 === 0 ? "choice" : "always" });
    if (i > 1 && i % 7 === 0) edges.push({ from: `s${i}`, to: `s${i - 5}`, kind: "always" });
  }
  return {
    id: "bench",
    fields,
    flowGuides: [{ id: "main", roles: ["Starter", "Clerk"], steps, edges, layout: { steps: positions } }],
  };
}

/** Forms four to a row, so that the first view shows several whatever the size of the guide. */
export function compactGuide(forms: number): JsonObject {
  const document = guideDocument(forms, 2);
  const guide = (document.flowGuides as JsonObject[])[0]!;
  const steps: JsonObject = {};
  for (let i = 0; i < forms; i++) steps[`s${i}`] = { x: 80 + (i % 4) * 240, y: 80 + Math.floor(i / 4) * 180 };
  guide.layout = { steps };
  return document;
}

/** Forms in rows of up to twenty (two rows at least), as the window's benchmark lays out its drafts. */
export function wideGuide(forms: number): JsonObject {
  const document = guideDocument(forms, 1);
  const guide = (document.flowGuides as JsonObject[])[0]!;
  const columns = Math.min(20, Math.ceil(forms / 2));
  const steps: JsonObject = {};
  for (let i = 0; i < forms; i++) steps[`s${i}`] = { x: 80 + (i % columns) * 300, y: 80 + Math.floor(i / columns) * 220 };
  guide.layout = { steps };
  return document;
}
