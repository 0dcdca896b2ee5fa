// A large saved draft opened from the Library: the palette draws its chips as it is scrolled, and
// presses on the canvas while the guide is still arriving lose none of its forms.

import assert from "node:assert/strict";
import { test } from "node:test";

import { clickButton, elementWithText, openLibraryItem, startForTheseTests, steady, until, waitForStatus, clickFound } from "./page.mjs";

const FORMS = 400;

let app;
startForTheseTests((session) => (app = session));

// Forms on a grid, one field each, joined in a row.
function gridDraft() {
  const fields = Array.from({ length: FORMS }, (_, i) => ({ fieldId: `f${i}`, label: `Field ${i}`, shape: { kind: "string" } }));
  const steps = fields.map((field, i) => ({ op: "collect-fields", id: `form-${i}`, label: `Form ${i}`, role: "Starter", fields: [field.fieldId] }));
  const positions = Object.fromEntries(steps.map((step, i) => [step.id, { x: 80 + (i % 20) * 300, y: 80 + Math.floor(i / 20) * 220 }]));
  const edges = steps.slice(1).map((step, i) => ({ from: steps[i].id, to: step.id, kind: "always" }));
  const id = "@local/grid@0.1.0";
  return { id, label: "Grid", fields, flowGuides: [{ id: "main", label: "Main", roles: ["Starter"], steps, edges, layout: { steps: positions, fields: {} } }] };
}

const chipCount = () => app.execute(`return document.querySelectorAll(".palette .btn-chip").length;`);

test("a large draft: the palette draws its chips as it is scrolled, and presses while the guide arrives lose no form", async () => {
  const document = gridDraft();
  const { draftId } = await app.invoke("save_draft", { draftId: null, packageId: document.id, document });
  await app.client.refresh();
  await app.waitForBridge();
  await openLibraryItem(app, "Grid0.1.0");
  await waitForStatus(app, (text) => text === `Opened draft ${draftId}`);
  // Pressed at once, while the forms away from the view are still being added.
  await clickFound(app, ".canvas-host");
  await clickFound(app, ".canvas-host");
  await app.screenshot("large-draft-opened");

  const first = await chipCount();
  assert.ok(first < 2 * FORMS, `${first} chips drawn at first`);
  const last = await until("the last field's chip", async () => {
    await app.execute(`const palette = document.querySelector(".palette"); palette.scrollTop = palette.scrollHeight;`);
    return elementWithText(app, ".palette .btn-chip", `Field ${FORMS - 1}`);
  });
  assert.equal(await chipCount(), 2 * FORMS);
  await app.click(await steady(app, last));
  await app.screenshot("large-draft-last-field");
  await until("the last field selected", () => app.execute(`return Array.from(document.querySelectorAll(".palette .btn-chip.active")).some((chip) => chip.textContent === arguments[0]);`, [`Field ${FORMS - 1}`]));

  await clickButton(app, "Save draft");
  await waitForStatus(app, (text) => text.startsWith("Saved draft "));
  const saved = await app.invoke("load_draft", { draftId });
  const guide = saved.document.flowGuides[0];
  assert.equal(guide.steps.length, FORMS);
  assert.equal(guide.edges.length, FORMS - 1);
  assert.equal(Object.keys(guide.layout.steps).length, FORMS);
});
