// A very long name pasted into the Inspector: the window stays responsive, the canvas draws the name
// cut to its form, and the document keeps the whole name.

import assert from "node:assert/strict";
import { test } from "node:test";

import { canvasCell, clickButton, startForTheseTests, until } from "./page.mjs";

let app;
startForTheseTests((session) => (app = session));

const NAME_LENGTH = 1024 * 1024;

test("pasting 1 MB into a form's name leaves the window answering and the Source view shows the whole name", async (t) => {
  // The fresh workspace selects its one form, so the Inspector shows its Name field.
  await until("the form's Name field", () =>
    app.execute(`return Array.from(document.querySelectorAll("label.inspector-field")).some((l) => l.firstChild?.textContent?.trim() === "Name");`));
  // A text field takes a while to lay out a line of a million characters, the more so in the
  // Inspector, where the Name field stands: one put there is the measure. The paste may cost at most
  // half a second more than that, and nothing afterwards.
  const field = await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const input = document.createElement("input");
    Array.from(document.querySelectorAll("label.inspector-field"))
      .find((l) => l.firstChild?.textContent?.trim() === "Name").after(input);
    const t0 = performance.now();
    input.value = "Feld ".repeat(${NAME_LENGTH / 5});
    input.offsetWidth;
    requestAnimationFrame(() => setTimeout(() => { input.remove(); done(performance.now() - t0); }, 0));`);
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
  t.diagnostic(`paste to the next frame: ${elapsed.toFixed(0)} ms; a text field beside it given the same text: ${field.toFixed(0)} ms`);
  assert.ok(elapsed < field + 500, `the paste took ${elapsed.toFixed(0)} ms to the next frame, a text field beside it ${field.toFixed(0)} ms`);
  // Then the page draws its frames at once again: the work the paste set off is done within a frame or two.
  const frames = [];
  for (let i = 0; i < 4; i++) {
    frames.push(await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const t0 = performance.now();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));`));
  }
  t.diagnostic(`frames after: ${frames.map((f) => f.toFixed(0)).join(", ")}`);
  const frame = frames[frames.length - 1];
  assert.ok(frame < 200, `the next frame came after ${frame.toFixed(0)} ms`);

  // The drawing shows the start of the name cut with an ellipsis (X6 draws its spaces as no-break ones).
  const title = await canvasCell(app, (cell) => cell.shape === "rect" && cell.text.startsWith("Lang"), "the form's drawn title");
  assert.ok(title.text.endsWith("…") && title.text.length < 100, title.text);
  await app.screenshot("long-name-canvas");

  // WebKit's text fields hold at most 524,288 characters, so that is what the paste puts there; the
  // document must keep all of it.
  const held = await app.execute(`return Array.from(document.querySelectorAll("label.inspector-field"))
    .find((l) => l.firstChild?.textContent?.trim() === "Name").querySelector("input").value.length;`);
  assert.ok(held >= 512 * 1024, `the Name field holds ${held} characters`);
  await clickButton(app, "Source");
  const source = await until("the Source view", () => app.execute(`return document.querySelector(".source-view pre")?.textContent ?? null;`));
  const step = JSON.parse(source).flowGuides[0].steps[0];
  const pasted = "Lang ".repeat(NAME_LENGTH / 5).slice(0, NAME_LENGTH - 1) + "!";
  assert.ok(step.label === pasted.slice(0, held), `the Source view shows ${step.label.length} of the ${held} characters`);
  await clickButton(app, "Canvas");
});
