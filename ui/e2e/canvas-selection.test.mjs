// The selection across the canvas's comings and goings in the real window: a fresh canvas draws the
// form it is given, leaving the canvas for another view or Auto layout keeps what is selected,
// drawing an edge selects no page text, and the in-place editors still select their own.

import assert from "node:assert/strict";
import { test } from "node:test";

import {
  canvasCell, centre, clickAt, clickButton, dragFrom, KEY_ENTER, KEY_ESCAPE, startForTheseTests, until, waitForStatus, clickFound,
} from "./page.mjs";

let app;
startForTheseTests((session) => (app = session));

const ACCENT = "#b8326e";

// What the palette, the Inspector and the canvas each show as the selected form.
const shownSelection = () => app.execute(`
  const form = Array.from(document.querySelectorAll(".canvas-host g.x6-node"))
    .find((g) => g.querySelector("rect")?.getAttribute("stroke") === arguments[0]);
  return {
    palette: Array.from(document.querySelectorAll(".palette .btn-chip[aria-pressed=true]")).map((chip) => chip.textContent),
    inspector: document.querySelector(".inspector-form-title")?.textContent ?? null,
    canvas: form?.textContent ?? null,
    frame: document.querySelectorAll(".canvas-host .x6-widget-selection-box").length,
  };`, [ACCENT]);

const unnamedFormSelected = { palette: ["Unnamed-Form-1"], inspector: "Unnamed-Form-1", canvas: "Unnamed-Form-1", frame: 1 };

test("a fresh workspace draws its selected form selected, with the selection frame", async () => {
  await canvasCell(app, (cell) => cell.text === "Unnamed-Form-1", "the fresh form");
  await until("the form drawn selected", async () => (await shownSelection()).canvas !== null);
  assert.deepEqual(await shownSelection(), unnamedFormSelected);
  const frame = await app.execute(`const s = getComputedStyle(document.querySelector(".canvas-host .x6-widget-selection-box"));
    return [s.borderTopWidth, s.borderTopStyle];`);
  assert.deepEqual(frame, ["2px", "solid"]);
  await app.screenshot("canvas-selection-fresh");
});

test("Source → Canvas, Test Runner → Canvas and Auto layout keep the selected form", async () => {
  // A form with a field, so that Auto layout keeps it.
  await clickFound(app, ".form-empty-new-field");
  await app.type(await until("the label editor", () => app.find(".field-label-editor__input")), `Amount${KEY_ENTER}`);
  await canvasCell(app, (cell) => cell.shape === "field-card" && cell.text.startsWith("Amount"), "the Amount card");
  const form = await canvasCell(app, (cell) => cell.text === "Unnamed-Form-1", "the form");
  await clickAt(app, form.box.x + 20, form.box.y + 10);
  await until("the form alone selected", async () => (await shownSelection()).canvas !== null);
  for (const leave of [["Source", "Canvas"], ["Test Runner", "Canvas"], ["Auto layout"]]) {
    for (const view of leave) await clickButton(app, view);
    if (leave[0] === "Auto layout") await waitForStatus(app, (text) => text === "Auto-laid out FormBoxes");
    await canvasCell(app, (cell) => cell.text === "Unnamed-Form-1", `the form drawn after ${leave.join(" → ")}`);
    await until(`the selection after ${leave.join(" → ")}`, async () => (await shownSelection()).canvas !== null);
    assert.deepEqual(await shownSelection(), unnamedFormSelected, leave.join(" → "));
  }
  await app.screenshot("canvas-selection-kept");
});

test("a press dragged from the canvas across the page selects no text", async () => {
  const form = await canvasCell(app, (cell) => cell.text === "Unnamed-Form-1", "the form");
  const port = await until("the form's right port", () => app.execute(`
    const g = Array.from(document.querySelectorAll(".canvas-host g.x6-node")).find((n) => n.textContent === "Unnamed-Form-1");
    const ports = Array.from(g?.querySelectorAll(".x6-port-body") ?? []).map((p) => p.getBoundingClientRect());
    const right = ports.sort((a, b) => b.x - a.x)[0];
    return right ? { x: right.x + right.width / 2, y: right.y + right.height / 2 } : null;`));
  const inspector = await app.execute(`const r = document.querySelector(".inspector-form-title").parentElement.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`);
  const selected = () => app.execute(`return window.getSelection().toString();`);
  // A new edge drawn from the port into the Inspector, then the blank canvas panned across the form
  // titles into the Inspector's texts.
  await dragFrom(app, port, inspector);
  assert.equal(await selected(), "", "drawing an edge");
  await dragFrom(app, { x: form.box.x - 40, y: form.box.y + form.box.height + 60 }, inspector);
  assert.equal(await selected(), "", "panning");
  await app.screenshot("canvas-press-no-text-selection");
});

test("the editors opened from a press on the canvas take the focus with their whole text selected", async () => {
  // What has the focus, and whether all of its text is selected.
  const focused = () => app.execute(`const e = document.activeElement;
    return { className: e?.className ?? null, all: e?.value?.length > 0 && e.selectionStart === 0 && e.selectionEnd === e.value.length };`);
  // The panning above took the form out of view; its palette chip brings it back.
  await clickButton(app, "Unnamed-Form-1");
  const host = await app.execute(`const r = document.querySelector(".canvas-host").getBoundingClientRect(); return { x: r.x, y: r.y, right: r.right, bottom: r.bottom };`);
  const inView = (cell) => cell.text === "Unnamed-Form-1" && cell.box.x > host.x && cell.box.x + cell.box.width < host.right &&
    cell.box.y - 40 > host.y && cell.box.y + cell.box.height < host.bottom;
  let last = null;
  // Once the view has stopped moving there.
  const form = await until("the form in view, standing still", async () => {
    const now = await canvasCell(app, inView, "the form in view");
    const still = last !== null && JSON.stringify(now.box) === JSON.stringify(last.box);
    last = now;
    return still ? now : null;
  });
  const title = { x: form.box.x + form.box.width / 2, y: form.box.y + 12 };
  const press = { type: "pointerDown", button: 0 };
  const lift = { type: "pointerUp", button: 0 };
  await app.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
    actions: [{ type: "pointerMove", origin: "viewport", x: Math.round(title.x), y: Math.round(title.y) }, press, lift, press, lift] }]);
  await until("the title editor focused", async () => (await focused()).className === "form-title-editor__input");
  assert.deepEqual(await focused(), { className: "form-title-editor__input", all: true }, "the title editor");
  await app.type(await app.find(".form-title-editor__input"), KEY_ESCAPE);

  // The role chip opens its editor on the press itself, while the press is held.
  const chip = await canvasCell(app, (cell) => cell.shape === "role-chip", "the role chip");
  await app.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
    actions: [{ type: "pointerMove", origin: "viewport", ...roundPoint(centre(chip.box)) }, { type: "pause", duration: 300 }, press, lift] }]);
  await until("the role editor focused", async () => (await focused()).className === "role-chip-editor__input");
  assert.deepEqual(await focused(), { className: "role-chip-editor__input", all: true }, "the role editor");
  await app.screenshot("canvas-editors-selected");
  await app.type(await app.find(".role-chip-editor__input"), KEY_ESCAPE);
});

const roundPoint = ({ x, y }) => ({ x: Math.round(x), y: Math.round(y) });
