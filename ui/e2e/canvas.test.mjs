// The FlowGuide canvas in the real window: what a guide draws, the fresh form, and editing by
// keyboard and pointer.

import assert from "node:assert/strict";
import { test } from "node:test";

import { start } from "./harness.mjs";
import {
  canvasCell, canvasCells, centre, clickAt, clickButton, dragFrom, KEY_CONTROL, KEY_DELETE, KEY_ENTER, openLibraryItem, pressKeys, startForTheseTests, until, waitForStatus, clickFound,
} from "./page.mjs";

let app;
startForTheseTests((session) => (app = session));

const forms = async () => (await canvasCells(app)).filter((cell) => cell.shape === "rect" && !cell.id.includes(":"));
const formTitled = (title) => canvasCell(app, (cell) => cell.shape === "rect" && cell.text === title, `the form "${title}"`);

test("a fresh workspace shows its one form at 140%, and New Field adds a card named in place", async () => {
  // X6 draws the cells over a few frames after the page is up.
  const drawn = await until("the fresh form", async () => ((await forms()).length > 0 ? forms() : null));
  assert.deepEqual(drawn.map((form) => form.text), ["Unnamed-Form-1"]);
  assert.equal(await app.execute(`return document.querySelector(".canvas-zoom-controls__label")?.textContent;`), "140%");
  await clickFound(app, ".form-empty-new-field");
  await until("the focused label editor", () =>
    app.execute(`return document.activeElement?.classList.contains("field-label-editor__input") ?? false;`));
  await app.type(await app.find(".field-label-editor__input"), `Amount${KEY_ENTER}`);
  const card = await canvasCell(app, (cell) => cell.shape === "field-card" && cell.text.startsWith("Amount"), "the Amount card");
  assert.ok(card.box.width > 0);
});

test("Delete removes the selected form and Ctrl+Z brings it back", async () => {
  const form = await formTitled("Unnamed-Form-1");
  await clickAt(app, form.box.x + 20, form.box.y + 10);
  await pressKeys(app, [KEY_DELETE]);
  await until("the form gone", async () => (await forms()).length === 0);
  await pressKeys(app, [KEY_CONTROL + "z"]);
  await formTitled("Unnamed-Form-1");
});

// The viewport centres of a form's connection ports, rightmost first.
const portsOf = (formId) => app.execute(
  `const g = Array.from(document.querySelectorAll(".canvas-host g.x6-node")).find((n) => n.getAttribute("data-cell-id").endsWith(":" + arguments[0]));
   return Array.from(g?.querySelectorAll(".x6-port-body") ?? []).map((port) => port.getBoundingClientRect())
     .map((r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 })).sort((a, b) => b.x - a.x);`, [formId]);

test("an edge drawn from a port to blank canvas makes the next form; clicking the edge dashes it", async () => {
  const first = await formTitled("Unnamed-Form-1");
  const [port] = await portsOf(first.id);
  assert.ok(port, "the form has ports");
  // The canvas ignores presses for a moment after a redraw (the undo before this redrew it).
  await new Promise((resolve) => setTimeout(resolve, 200));
  await dragFrom(app, port, { x: port.x + 320, y: port.y });
  await formTitled("Unnamed-Form-2");
  const edge = await canvasCell(app, (cell) => cell.shape === "edge", "the new edge");
  assert.equal(edge.dash, "none");
  const line = centre(edge.box);
  await clickAt(app, line.x, line.y);
  await canvasCell(app, (cell) => cell.id === edge.id && cell.dash !== "none", "the dashed edge");
  await app.screenshot("canvas-edge-drawn");
});

test("a built-in's guide draws its forms, rows, edges, step chips and path badges", async () => {
  await openLibraryItem(app, "Economic Intent1.1.0");
  await waitForStatus(app, (text) => text === "Opened built-in @varirev/economic-intent@1.1.0");
  // Only the cells in or near the view are drawn: Fit brings every one into it.
  await clickButton(app, "Fit");
  // X6 draws the cells over several frames: wait for the last kinds it adds.
  const cells = await until("the guide's edges and badges", async () => {
    const drawn = await canvasCells(app);
    const count = (prefix) => drawn.filter((c) => c.id.startsWith(prefix)).length;
    return count("e-") === 4 && count("step-ref:") === 2 && count("path-badge:") === 1 ? drawn : null;
  });
  const ids = (shape, prefix = "") => cells.filter((c) => c.shape === shape && c.id.startsWith(prefix)).map((c) => c.id).sort();
  assert.deepEqual((await forms()).map((form) => form.text).sort(), ["Basics", "Publish", "Unpublish"]);
  assert.deepEqual(ids("field-card"), ["field:direction", "field:quantity", "field:subject", "field:terms", "field:window"]);
  assert.deepEqual(ids("edge"), [
    "e-basics-public-listing-always", "e-public-listing-basics-choice", "e-public-listing-unpublish-choice", "e-unpublish-basics-always",
  ]);
  assert.deepEqual(ids("rect", "step-ref:"), ["step-ref:e-public-listing-basics-choice", "step-ref:e-unpublish-basics-always"]);
  assert.ok(cells.filter((c) => c.id.startsWith("step-ref:")).every((chip) => chip.text === "Basics"));
  assert.deepEqual(ids("rect", "path-badge:"), ["path-badge:public-listing"]);
  for (const cell of cells.filter((c) => c.shape !== "edge")) assert.ok(cell.box.width > 0 && cell.box.height > 0, cell.id);
  await app.screenshot("canvas-builtin");
});

// The document's `layout`, wherever the Source view shows it, read from its JSON text.
async function sourceLayout(session) {
  await clickButton(session, "Source");
  const text = await until("the Source view", () => session.execute(`return document.querySelector(".source-view pre")?.textContent ?? null;`));
  await clickButton(session, "Canvas");
  const find = (value) => {
    if (typeof value !== "object" || value === null) return undefined;
    if (Object.hasOwn(value, "layout") && !Array.isArray(value)) return value.layout;
    for (const inner of Object.values(value)) {
      const found = find(inner);
      if (found !== undefined) return found;
    }
    return undefined;
  };
  return find(JSON.parse(text));
}

test("dragging a form 200 px right changes the layout in Source, and the saved draft keeps it after a restart", async () => {
  const first = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" }, keepData: true });
  let again;
  try {
    await first.click(await until("the New Field card", () => first.find(".form-empty-new-field")));
    await first.type(await until("the label editor", () => first.find(".field-label-editor__input")), `Amount${KEY_ENTER}`);
    await canvasCell(first, (cell) => cell.shape === "field-card" && cell.text.startsWith("Amount"), "the Amount card");
    const form = await canvasCell(first, (cell) => cell.shape === "rect" && cell.text === "Unnamed-Form-1", "the form");
    const grip = { x: form.box.x + 30, y: form.box.y + 12 };
    await dragFrom(first, grip, { x: grip.x + 200, y: grip.y });
    await canvasCell(first, (cell) => cell.id === form.id && cell.box.x >= form.box.x + 190, "the moved form");
    const moved = await sourceLayout(first);
    // 200 px on screen at 140% is about 143 model units from the fresh form's x of 80.
    assert.ok(moved.steps[form.id].x > 80 + 130 && moved.steps[form.id].x < 80 + 160, JSON.stringify(moved));
    await first.screenshot("canvas-dragged");
    await clickButton(first, "Save draft");
    await waitForStatus(first, (text) => text.startsWith("Saved draft "));
    await first.stop();
    again = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" }, home: first.home });
    await openLibraryItem(again, "Untitled0.1.0");
    await waitForStatus(again, (text) => text.startsWith("Opened draft"));
    assert.deepEqual(await sourceLayout(again), moved);
  } finally {
    await first.stop();
    await again?.stop();
  }
});
