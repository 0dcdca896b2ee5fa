// A very long name pasted into the Inspector: the window stays responsive, the canvas draws the name
// cut to its form, and the document keeps the whole name.

import assert from "node:assert/strict";
import { test } from "node:test";

import { canvasCells, clickButton, clickFound, startForTheseTests, until } from "./page.mjs";

let app;
startForTheseTests((session) => (app = session));

const NAME_LENGTH = 1024 * 1024;

// Generous: only a window that hangs fails. How long the paste takes is a figure of
// ui/e2e/window-bench.mjs, not something a test on a loaded machine can judge.
const ANSWER_LIMIT_MS = 120000;

test("pasting 1 MB into a form's name leaves the window answering and the Source view shows the whole name", async () => {
  await app.client.setTimeouts({ script: ANSWER_LIMIT_MS, implicit: 0 });
  // The fresh workspace selects its one form, so the Inspector shows its Name field.
  await until("the form's Name field", () =>
    app.execute(`return Array.from(document.querySelectorAll("label.inspector-field")).some((l) => l.firstChild?.textContent?.trim() === "Name");`));
  // A paste as the page sees one: the whole text arrives in one input event.
  await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const input = Array.from(document.querySelectorAll("label.inspector-field"))
      .find((l) => l.firstChild?.textContent?.trim() === "Name").querySelector("input");
    const text = "Lang ".repeat(${NAME_LENGTH / 5}).slice(0, ${NAME_LENGTH - 1}) + "!";
    input.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
    requestAnimationFrame(() => setTimeout(done, 0));`);
  // Then the window answers a click.
  await clickFound(app, 'button[aria-label="Zoom in"]');
  await until("the zoom to follow the click", async () =>
    (await app.execute(`return document.querySelector(".canvas-zoom-controls__label")?.textContent;`)) === "155%", ANSWER_LIMIT_MS);

  // The drawing shows the start of the name cut with an ellipsis (X6 draws its spaces as no-break ones).
  const title = await until("the form's drawn title", async () =>
    (await canvasCells(app)).find((cell) => cell.shape === "rect" && cell.text.startsWith("Lang")), ANSWER_LIMIT_MS);
  assert.ok(title.text.endsWith("…") && title.text.length < 100, title.text);
  await app.screenshot("long-name-canvas");

  // WebKit's text fields hold at most 524,288 characters, so that is what the paste puts there; the
  // document must keep all of it.
  const held = await app.execute(`return Array.from(document.querySelectorAll("label.inspector-field"))
    .find((l) => l.firstChild?.textContent?.trim() === "Name").querySelector("input").value.length;`);
  assert.ok(held >= 512 * 1024, `the Name field holds ${held} characters`);
  await clickButton(app, "Source");
  const source = await until("the Source view", () => app.execute(`return document.querySelector(".source-view pre")?.textContent ?? null;`), ANSWER_LIMIT_MS);
  const step = JSON.parse(source).flowGuides[0].steps[0];
  const pasted = "Lang ".repeat(NAME_LENGTH / 5).slice(0, NAME_LENGTH - 1) + "!";
  assert.ok(step.label === pasted.slice(0, held), `the Source view shows ${step.label.length} of the ${held} characters`);
  await clickButton(app, "Canvas");
});
