// A very long name pasted into the Inspector: the window stays responsive, the canvas draws the name
// cut to its form, and the document keeps the whole name.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { start } from "./harness.mjs";
import { button, canvasCell, clickButton, until } from "./page.mjs";

let app;

before(async () => {
  app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" } });
  await button(app, "Save draft");
});

after(async () => {
  await app?.stop();
});

const NAME_LENGTH = 1024 * 1024;

test("pasting 1 MB into a form's name leaves the window answering and the Source view shows the whole name", async () => {
  // The fresh workspace selects its one form, so the Inspector shows its Name field.
  await until("the form's Name field", () =>
    app.execute(`return Array.from(document.querySelectorAll("label.inspector-field")).some((l) => l.firstChild?.textContent?.trim() === "Name");`));
  // A paste as the page sees one: the whole text arrives in one input event. The figure is the time
  // from that event to the first frame drawn after it.
  const elapsed = await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const input = Array.from(document.querySelectorAll("label.inspector-field"))
      .find((l) => l.firstChild?.textContent?.trim() === "Name").querySelector("input");
    const text = "Lang ".repeat(${NAME_LENGTH / 5}).slice(0, ${NAME_LENGTH - 1}) + "!";
    input.focus();
    const t0 = performance.now();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));`);
  assert.ok(elapsed < 200, `the paste took ${elapsed.toFixed(0)} ms to the next frame`);
  const asked = Date.now();
  assert.equal(await app.execute("return 1 + 1;"), 2);
  assert.ok(Date.now() - asked < 200, `the window answered after ${Date.now() - asked} ms`);

  const title = await canvasCell(app, (cell) => cell.shape === "rect" && cell.text.startsWith("Lang Lang"), "the form's drawn title");
  assert.ok(title.text.endsWith("…") && title.text.length < 100, title.text);
  await app.screenshot("long-name-canvas");

  await clickButton(app, "Source");
  const source = await until("the Source view", () => app.execute(`return document.querySelector(".source-view pre")?.textContent ?? null;`));
  const step = JSON.parse(source).flowGuides[0].steps[0];
  assert.equal(step.label.length, NAME_LENGTH);
  assert.ok(step.label.endsWith("!"));
  await clickButton(app, "Canvas");
});
