// Forms far from the view are drawn only when the view comes near them; whatever happened to them
// while they were away must be there when they are drawn.
import { afterEach, expect, test } from "vitest";
import { mountCanvas, settle, sleep, type Harness } from "./canvas-harness.tsx";
import { stripPrefix } from "./cell-ids.ts";
import type { JsonObject } from "./model.ts";

let h: Harness | undefined;
afterEach(() => {
  h?.unmount();
  h = undefined;
});

/** Forms on a grid twenty wide, one field each, joined in a row: the view at first holds a few. */
export function gridDocument(forms: number): JsonObject {
  const fields = Array.from({ length: forms }, (_, i) => ({ fieldId: `f${i}`, label: `Field ${i}`, shape: { kind: "string" } }));
  const steps = fields.map((field, i) => ({ op: "collect-fields", id: `form-${i}`, label: `Form ${i}`, role: "Starter", fields: [field.fieldId] }));
  const positions = Object.fromEntries(steps.map((step, i) => [step.id, { x: 80 + (i % 20) * 300, y: 80 + Math.floor(i / 20) * 220 }]));
  const edges = steps.slice(1).map((step, i) => ({ from: steps[i]!.id, to: step.id, kind: "always" }));
  return { id: "grid", fields, flowGuides: [{ id: "main", roles: ["Starter"], steps, edges, layout: { steps: positions, fields: {} } }] };
}

/** The form's own drawing, its body and its title (its role chip and rows are cells of their own). */
function drawing(formId: string) {
  const cell = [...window.document.querySelectorAll("g[data-cell-id]")].find((g) => stripPrefix(g.getAttribute("data-cell-id")!) === formId);
  return { body: cell?.querySelector("rect") != null, title: cell?.textContent?.replace(/\s+/g, " ") ?? null };
}

test("a form selected or restyled while far from the view is drawn with its body and title when the view reaches it", async () => {
  h = await mountCanvas(gridDocument(200));
  expect(drawing("form-0").body, "the corner form starts undrawn").toBe(false);
  // Selected from afar (as a palette chip does): the canvas restyles the undrawn form, then brings it into view.
  await h.rerender({ selectedFormId: "form-0" });
  await sleep(400);
  await settle();
  expect(drawing("form-0")).toEqual({ body: true, title: "Form 0" });
  // Another far form, selected while the first is still drawn: both keep their drawings.
  await h.rerender({ selectedFormId: "form-199" });
  await sleep(400);
  await settle();
  expect(drawing("form-199")).toEqual({ body: true, title: "Form 199" });
});
