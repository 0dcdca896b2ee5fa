// Forms far from the view are drawn only when the view comes near them; whatever happened to them
// while they were away must be there when they are drawn. A large guide arrives in steps, and a form
// chosen meanwhile is shown when it has arrived.
import { afterEach, expect, test } from "vitest";
import { act } from "react";
import { mountCanvas, settle, sleep, untilFilled, type Harness } from "./canvas-harness.tsx";
import { stripPrefix } from "./cell-ids.ts";
import type { SelectionSeen } from "./canvas-props.ts";
import type { JsonObject } from "./model.ts";
import { commitFormTitle } from "../model/labels.ts";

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
const formCell = (formId: string) =>
  [...window.document.querySelectorAll("g[data-cell-id]")].find((g) => stripPrefix(g.getAttribute("data-cell-id")!) === formId);

function drawing(formId: string) {
  const cell = formCell(formId);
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

const press = async (title: string) => {
  await act(async () => h!.root.querySelector<HTMLButtonElement>(`[title="${title}"]`)!.click());
  await sleep(200);
  await settle();
};

test("a form the view has left far behind leaves the page, and comes back drawn as it now is", async () => {
  h = await mountCanvas(gridDocument(200));
  await press("Fit to screen");
  expect(drawing("form-0"), "every form is in view").toEqual({ body: true, title: "Form 0" });
  const drawnAtFit = window.document.querySelectorAll("g[data-cell-id]").length;
  // With the zoom itself, before the page paints the drawings at the new zoom.
  await act(async () => {
    h!.root.querySelector<HTMLButtonElement>('[title="Reset zoom"]')!.click();
    expect(drawing("form-0").body, "the corner is far from the view in the middle").toBe(false);
    expect(window.document.querySelectorAll("g[data-cell-id]").length).toBeLessThan(drawnAtFit / 2);
  });
  await settle();
  // Renamed and selected while away; the canvas brings it into view.
  await h.rerender({ document: commitFormTitle(h.latest(), undefined, "form-0", "Renamed away") });
  await h.rerender({ selectedFormId: "form-0" });
  await sleep(400);
  await settle();
  expect(drawing("form-0")).toEqual({ body: true, title: "Renamed away" });
  expect(inView("form-0")).toBe(true);
});

function inView(formId: string): boolean {
  const box = formCell(formId)?.querySelector("rect")?.getBoundingClientRect();
  const view = h!.root.getBoundingClientRect();
  return box !== undefined && box.left >= view.left && box.right <= view.right && box.top >= view.top && box.bottom <= view.bottom;
}

// Twenty-two rows of forms: centred on them, the view has a row in the drawn margin above it.
const FORMS = 440;

test.each([
  { moved: false, shown: true },
  { moved: true, shown: false },
])("a form chosen while a large guide arrives is brought into view at the end, unless the view was moved ($moved)", async ({ moved, shown }) => {
  const started = performance.now();
  h = await mountCanvas(gridDocument(FORMS), {}, false);
  await act(async () => {
    for (let i = 0; i < 200 && !formCell("form-210"); i++) await sleep(10);
  });
  expect(formCell(`form-${FORMS - 1}`), "the far corner has not arrived yet").toBeUndefined();
  await h.rerenderNow({ selectedFormId: `form-${FORMS - 1}` });
  if (moved) await act(async () => h!.root.querySelector(".canvas-zoom-controls__btn")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
  await untilFilled(started);
  await sleep(400);
  await settle();
  expect(inView(`form-${FORMS - 1}`)).toBe(shown);
});

test("while a large guide arrives the canvas shows a waiting cursor and sees no form; then it sees those in view alone", async () => {
  const started = performance.now();
  const seenRef: { current: SelectionSeen | null } = { current: null };
  h = await mountCanvas(gridDocument(FORMS), { seenRef, selectedFormId: "form-0" }, false);
  await act(async () => {
    for (let i = 0; i < 200 && !formCell("form-210"); i++) await sleep(10);
  });
  const host = h.root.querySelector(".canvas-host")!;
  expect(host.classList.contains("canvas-host--waiting")).toBe(true);
  expect(getComputedStyle(formCell("form-210")!.querySelector("rect")!).cursor).toBe("progress");
  expect(seenRef.current!("form-210", null), "a form in view while the guide arrives").toBe(false);
  await untilFilled(started);
  expect(host.classList.contains("canvas-host--waiting")).toBe(false);
  expect([seenRef.current!("form-210", null), seenRef.current!("form-0", null), seenRef.current!("form-210", "f210")]).toEqual([true, false, true]);
  expect(seenRef.current!("form-0", "f0"), "a field card far from the view").toBe(false);
  const view = h.root.querySelector(".canvas-host")!.getBoundingClientRect();
  const beside = [...window.document.querySelectorAll("g[data-cell-id]")]
    .filter((g) => /^form-\d+$/.test(stripPrefix(g.getAttribute("data-cell-id")!)) && drawing(stripPrefix(g.getAttribute("data-cell-id")!)).body)
    .map((g) => g.querySelector("rect")!.getBoundingClientRect())
    .filter((r) => r.right < view.left || r.left > view.right || r.bottom < view.top || r.top > view.bottom);
  expect(beside.length, "forms beside the view, drawn for a pan to come").toBeGreaterThan(0);
});

test("a long pan in small steps finds every form it brings into view drawn", async () => {
  h = await mountCanvas(gridDocument(200));
  const view = h.root.getBoundingClientRect();
  const svg = h.root.querySelector(".canvas-host svg")!;
  const at = (x: number, y: number) => ({ bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0, buttons: 1 });
  const start = { x: view.right - 40, y: view.bottom - 40 };
  await act(async () => {
    svg.dispatchEvent(new MouseEvent("mousedown", at(start.x, start.y)));
    for (let i = 1; i <= 60; i++) {
      window.document.dispatchEvent(new MouseEvent("mousemove", at(start.x - i * 40, start.y - i * 15)));
      await new Promise((r) => requestAnimationFrame(r));
    }
    window.document.dispatchEvent(new MouseEvent("mouseup", at(start.x - 2400, start.y - 900)));
  });
  await sleep(400);
  await settle();
  // Where each form stands on the page, from one drawn form whose place on the canvas is known.
  const id = (i: number) => `form-${i}`;
  const place = (i: number) => ({ x: 80 + (i % 20) * 300, y: 80 + Math.floor(i / 20) * 220 });
  const known = Array.from({ length: 200 }, (_, i) => i).find((i) => drawing(id(i)).body)!;
  const ref = formCell(id(known))!.querySelector("rect")!.getBoundingClientRect();
  const zoom = ref.width / 220;
  const seen = Array.from({ length: 200 }, (_, i) => i).filter((i) => {
    const x = ref.left + (place(i).x - place(known).x) * zoom;
    const y = ref.top + (place(i).y - place(known).y) * zoom;
    return x >= view.left && x + 220 * zoom <= view.right && y >= view.top && y + 100 * zoom <= view.bottom;
  });
  expect(seen.length).toBeGreaterThan(0);
  expect(seen.filter((i) => !drawing(id(i)).body).map(id)).toEqual([]);
  expect(seen.some((i) => i > 40), "the pan went far into the guide").toBe(true);
});
