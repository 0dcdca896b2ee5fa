// A large saved draft opened from the Library: the palette and the Inspector draw their long lists
// as they are scrolled, presses on the canvas while the guide is still arriving lose none of its
// forms, a form chosen far from the view is drawn whole where the canvas brings it, and a scrolled
// palette keeps its chips in view as documents change.

import assert from "node:assert/strict";
import { test } from "node:test";

import {
  canvasCell, canvasCells, clickAt, clickButton, dragFrom, elementWithText, gridDraft, KEY_CONTROL, KEY_DELETE, KEY_ESCAPE, pressKeys, openLibraryItem, startForTheseTests, steady, until, waitForStatus, clickFound,
} from "./page.mjs";

const FORMS = 400;

let app;
startForTheseTests((session) => (app = session));

const chipCount = () => app.execute(`return document.querySelectorAll(".palette .btn-chip").length;`);

test("a large draft: the palette draws its chips and the Inspector a role's forms as they are scrolled, and presses while the guide arrives lose no form", async () => {
  const document = gridDraft(FORMS);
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


  // A role every form has: the Inspector lists its forms as the panel is scrolled.
  const host = await app.execute(`const r = document.querySelector(".canvas-host").getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };`);
  const chip = await canvasCell(app, (cell) => cell.shape === "role-chip" && cell.box.y > host.top && cell.box.y + cell.box.height < host.bottom, "a role chip in view");
  await clickAt(app, chip.box.x + chip.box.width / 2, chip.box.y + chip.box.height / 2);
  await until("the role's forms in the Inspector", () => elementWithText(app, ".inspector h3", `Forms (${FORMS})`));
  const listed = () => app.execute(`return document.querySelectorAll(".inspector-role-list li").length;`);
  const atFirst = await listed();
  assert.ok(atFirst > 0 && atFirst < FORMS, `${atFirst} forms listed at first`);
  await until("every form listed", async () => {
    await app.execute(`const panel = document.querySelector(".inspector"); panel.scrollTop = panel.scrollHeight;`);
    return (await listed()) === FORMS;
  });
  assert.equal(await app.execute(`return document.querySelector(".inspector-role-list li:last-child button").textContent;`), `Form ${FORMS - 1}`);
  // The other chips of the role are drawn as its peers, and plain again once it is no longer chosen.
  const peerStrokes = () => app.execute(`return Array.from(document.querySelectorAll(".canvas-host g[data-shape=role-chip] rect[data-role-look=none]"), (r) => getComputedStyle(r).stroke);`);
  const pink = "rgb(184, 50, 110)";
  const peers = await peerStrokes();
  assert.ok(peers.length > 0 && peers.every((stroke) => stroke === pink), `peer chips drawn ${peers.join(", ")}`);
  await app.screenshot("large-draft-role-forms");
  await pressKeys(app, [KEY_ESCAPE]);
  await clickAt(app, (host.left + host.right) / 2, host.bottom - 40);
  await until("the peers plain again", async () => (await peerStrokes()).every((stroke) => stroke !== pink));

  await clickButton(app, "Save draft");
  await waitForStatus(app, (text) => text.startsWith("Saved draft "));
  const saved = await app.invoke("load_draft", { draftId });
  const guide = saved.document.flowGuides[0];
  assert.equal(guide.steps.length, FORMS);
  assert.equal(guide.edges.length, FORMS - 1);
  assert.equal(Object.keys(guide.layout.steps).length, FORMS);
});

// The form titled `title` as the canvas draws it, once it lies wholly inside the canvas.
async function formInView(title) {
  const host = await app.execute(`const r = document.querySelector(".canvas-host").getBoundingClientRect();
    return { x: r.x, y: r.y, right: r.right, bottom: r.bottom };`);
  const inside = (box) => box.x >= host.x && box.y >= host.y && box.x + box.width <= host.right && box.y + box.height <= host.bottom;
  // The canvas draws a title's blanks as no-break spaces.
  const titled = (cell) => cell.shape === "rect" && cell.text.replace(/\s+/g, " ").trim() === title;
  return canvasCell(app, (cell) => titled(cell) && inside(cell.box), `the form "${title}" drawn in view`);
}

test("a 200-form draft: Delete spares the unseen first form; a form chosen from its chip far from the view is drawn with its title where the canvas brings it, drags, and opens its title editor on a double-click", async () => {
  const document = gridDraft(200, "Wide");
  const { draftId } = await app.invoke("save_draft", { draftId: null, packageId: document.id, document });
  await app.client.refresh();
  await app.waitForBridge();
  await openLibraryItem(app, "Wide0.1.0");
  await waitForStatus(app, (text) => text === `Opened draft ${draftId}`);
  // At once, while the guide arrives: the selected first form lies far from the view.
  await pressKeys(app, [KEY_DELETE]);
  // "Form 0" is the one selected on opening; the other chip first, so that choosing it is a change.
  for (const title of ["Form 150", "Form 0"]) {
    const chip = await until(`the chip "${title}"`, async () => {
      const found = await elementWithText(app, ".palette .btn-chip", title);
      if (!found) await app.execute(`document.querySelector(".palette").scrollTop += 400;`);
      return found;
    });
    await app.execute(`arguments[0].scrollIntoView({ block: "center" });`, [{ "element-6066-11e4-a52e-4f735466cecf": chip }]);
    await app.click(await steady(app, chip));
    const form = await formInView(title);
    await app.screenshot(`large-draft-chosen-${title.replace(" ", "-")}`);
    // Pressed on its title band, the form moves alone; a press that missed it would pan the whole view.
    const other = (await canvasCells(app)).find((cell) => cell.shape === "rect" && cell.id !== form.id && !cell.id.includes(":"));
    const grip = { x: form.box.x + 30, y: form.box.y + 12 };
    await dragFrom(app, grip, { x: grip.x + 60, y: grip.y });
    const cells = await until(`the form "${title}" moved`, async () => {
      const now = await canvasCells(app);
      return now.some((cell) => cell.id === form.id && cell.box.x >= form.box.x + 45 && Math.abs(cell.box.y - form.box.y) < 5) && now;
    });
    const otherNow = cells.find((cell) => cell.id === other.id);
    assert.deepEqual([otherNow.box.x, otherNow.box.y].map(Math.round), [other.box.x, other.box.y].map(Math.round), "the view did not pan");
  }
  // A double-click on the title opens its editor, however busy the first click left the canvas.
  const form = await formInView("Form 0");
  const title = { type: "pointerMove", origin: "viewport", x: Math.round(form.box.x + form.box.width / 2), y: Math.round(form.box.y + 16), duration: 0 };
  const press = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
  // Whether two clicks make a double-click is the engine's call, by the time between them, which a
  // loaded machine can stretch: the clicks are made again until the page has seen a double-click,
  // and from then on the editor must open.
  const editorValue = () => app.execute(`return document.querySelector(".form-title-editor__input")?.value ?? null;`);
  await app.execute(`window.__doubleClicks = 0;
    document.addEventListener("dblclick", () => { window.__doubleClicks++; }, { capture: true });`);
  for (let attempt = 0; attempt < 5; attempt++) {
    await app.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [title, ...press, ...press] }]);
    const seen = await until("the clicks to land", async () => {
      await new Promise((resolve) => setTimeout(resolve, 500));
      return { doubleClicks: await app.execute(`return window.__doubleClicks;`) };
    });
    if (seen.doubleClicks > 0 || (await editorValue()) !== null) break;
  }
  const editor = await until("the title editor", editorValue);
  assert.equal(editor, "Form 0");
  await app.screenshot("large-draft-title-editor");
  await pressKeys(app, [KEY_ESCAPE]);
  // Delete and Ctrl+Z on a form joined to the next: the form and its edge go, and come back.
  const drawn = async (id) => (await canvasCells(app)).some((cell) => cell.id === id);
  const edge = "e-form-0-form-1-always";
  await until("Form 0's edge drawn", () => drawn(edge));
  await pressKeys(app, [KEY_DELETE]);
  await until("Form 0 gone with its edge", async () => !(await drawn(form.id)) && !(await drawn(edge)));
  await app.screenshot("large-draft-deleted");
  await pressKeys(app, [KEY_CONTROL + "z"]);
  await until("Form 0 back with its edge", async () => (await drawn(form.id)) && (await drawn(edge)));
  await app.screenshot("large-draft-undone");
  await clickButton(app, "Save draft");
  await waitForStatus(app, (text) => text.startsWith("Saved draft "));
  const saved = await app.invoke("load_draft", { draftId });
  assert.equal(saved.document.flowGuides[0].steps.length, 200);
});

test("a palette scrolled by a wheel notch starts at its top for another document and never stands past its chips", async () => {
  const drafts = [gridDraft(120, "Tall"), gridDraft(120, "Deep")];
  for (const document of drafts) await app.invoke("save_draft", { draftId: null, packageId: document.id, document });
  await app.client.refresh();
  await app.waitForBridge();
  const palette = () => app.execute(`const p = document.querySelector(".palette"); const box = p.getBoundingClientRect();
    const chip = p.querySelector(".btn-chip").getBoundingClientRect();
    return { top: p.scrollTop, chipShown: chip.top >= box.top && chip.bottom <= box.bottom };`);
  const atTop = (what) => until(what, async () => {
    const now = await palette();
    return now.top === 0 && now.chipShown;
  });
  const wheelNotch = async () => {
    const box = await app.execute(`const r = document.querySelector(".palette").getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`);
    await app.actions([{ type: "wheel", id: "wheel", actions: [{ type: "scroll", origin: "viewport", x: Math.round(box.x), y: Math.round(box.y), deltaX: 0, deltaY: 100, duration: 0 }] }]);
    await until("the palette scrolled", async () => (await palette()).top > 0);
  };
  const open = async (item, status) => {
    await openLibraryItem(app, item);
    await waitForStatus(app, status);
  };

  await open("Tall0.1.0", (text) => text.startsWith("Opened draft "));
  await wheelNotch();
  await open("Deep0.1.0", (text) => text.startsWith("Opened draft "));
  await atTop("the other large draft's palette at its top");
  // The box grown past its chips, as a taller window gives it.
  await wheelNotch();
  await app.execute(`document.querySelector(".palette").style.maxHeight = "none";`);
  await atTop("the grown palette at its top");
  await app.execute(`document.querySelector(".palette").style.maxHeight = "";`);
  await wheelNotch();
  await open("Economic Intent1.1.0", (text) => text.startsWith("Opened built-in "));
  await atTop("the built-in's chips in the palette");
  await app.screenshot("large-draft-palette-after-small");
});
