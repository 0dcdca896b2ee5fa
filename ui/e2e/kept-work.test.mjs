// What the user entered stays through ordinary gestures in the real window: a visit to Analytics,
// and a Publish step's choice back to a form in the Test Runner.

import assert from "node:assert/strict";
import { test } from "node:test";

import {
  button, clickButton, elementWithText, KEY_CONTROL, KEY_DELETE, openLibraryItem, pressKeys, startForTheseTests, until, waitForStatus, clickFound,
} from "./page.mjs";

let app;
startForTheseTests((session) => (app = session));

const chips = () => app.execute(`return Array.from(document.querySelectorAll(".palette .btn-chip"))
  .map((chip) => (chip.classList.contains("active") ? "*" : "") + chip.textContent);`);
// The Inspector's scroll position unchanged over 300 ms.
async function inspectorStill() {
  const at = () => app.execute(`return document.querySelector(".inspector")?.scrollTop ?? 0;`);
  let last = await at();
  let still = 0;
  await until("the Inspector to stop scrolling", async () => {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const now = await at();
    still = now === last ? still + 1 : 0;
    last = now;
    return still >= 3;
  });
}

const zoomLabel = () => app.execute(`return document.querySelector(".canvas-zoom-controls__label")?.textContent ?? null;`);

test("a visit to Analytics keeps the open draft: its edit, selection, zoom and undo", async () => {
  await clickButton(app, "Add");
  await until("the first field's chip", async () => (await chips()).includes("*Field 1"));
  // Add again while the first field's label editor is open: the second field's editor starts with
  // its own name, so choosing its chip (which ends the editor) keeps "Field 2".
  await until("the first field's label editor", () => app.execute(`return document.activeElement?.className === "field-label-editor__input";`));
  // The Inspector scrolls the new field's card into view smoothly; its Add button moves meanwhile.
  await inspectorStill();
  await clickButton(app, "Add");
  const chip = await until("the second field's chip", () => elementWithText(app, ".palette .btn-chip", "Field 2"));
  await until("the second field's label editor", () => app.execute(`return document.activeElement?.placeholder !== undefined && document.activeElement?.value === "Field 2";`));
  // A moment later, as a person would: the chip's press ends it.
  await new Promise((resolve) => setTimeout(resolve, 300));
  await app.click(chip);
  await until("the second field selected", async () => (await chips()).includes("*Field 2"));
  await until("the label editor closed", async () => app.execute(`return document.querySelector(".field-label-editor") === null;`));
  await pressKeys(app, [KEY_DELETE]);
  await until("the second field deleted", async () => !(await chips()).includes("Field 2"));
  await app.click(await until("the form chip", () => elementWithText(app, ".palette .btn-chip", "Unnamed-Form-1")));
  await clickFound(app, '[aria-label="Zoom in"]');
  const zoom = await until("the zoom changed", async () => ((await zoomLabel()) !== "140%" ? zoomLabel() : null));
  const before = await chips();
  assert.deepEqual(before, ["*Unnamed-Form-1", "Field 1"]);

  await clickButton(app, "Analytics");
  await button(app, "Open monitor");
  // The hidden workspace takes no keys: this Delete must not remove the selected form.
  await pressKeys(app, [KEY_DELETE]);
  await clickButton(app, "Definition");

  await until("the draft as it was", async () => JSON.stringify(await chips()) === JSON.stringify(before));
  assert.equal(await zoomLabel(), zoom);
  await app.screenshot("kept-after-analytics");
  await pressKeys(app, [KEY_CONTROL + "z"]);
  await until("the deleted field back", async () => (await chips()).includes("*Field 2"));
});

const runnerBoxes = () => app.execute(`return Array.from(document.querySelectorAll(".runner-box")).map((box) => ({
  heading: box.querySelector("h3")?.textContent ?? "",
  inputs: box.querySelectorAll(".runner-fields input, .runner-fields select").length,
}));`);

test("a Publish step's choice back to Basics shows Basics with its inputs", async () => {
  await openLibraryItem(app, "Economic Intent1.1.0");
  await waitForStatus(app, (text) => text === "Opened built-in @varirev/economic-intent@1.1.0");
  await clickButton(app, "Test Runner");
  await until("the Basics box", async () => (await runnerBoxes()).some((box) => box.heading.startsWith("Basics") && box.inputs > 0));
  await app.execute(`const select = document.querySelector(".runner-box select");
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, "0");
    select.dispatchEvent(new Event("change", { bubbles: true }));`);
  const subject = await until("the Subject input", async () => Object.values((await app.execute(
    `return Array.from(document.querySelectorAll(".runner-field")).find((f) => f.textContent.startsWith("Subject"))?.querySelector("input") ?? {};`,
  )) ?? {})[0]);
  await app.type(subject, "thing-1");
  await clickButton(app, "Continue");
  await until("the Publish box", async () => (await runnerBoxes()).some((box) => box.heading.startsWith("Publish")));
  await app.click(await until("the Edit listing path", () => elementWithText(app, ".runner-choice", "Edit listing")));
  await clickButton(app, "Continue");
  const boxes = await until("Basics again", async () => {
    const shown = await runnerBoxes();
    return shown.some((box) => box.heading.startsWith("Basics")) ? shown : null;
  });
  await app.screenshot("runner-back-to-basics");
  const basics = boxes.find((box) => box.heading.startsWith("Basics"));
  assert.ok(basics.inputs >= 5, `Basics shows ${basics.inputs} inputs`);
  assert.equal(await app.execute(`return document.body.textContent.includes("Unpublish — withdraws");`), false);
});
