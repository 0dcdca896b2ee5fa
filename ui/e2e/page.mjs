// Small steps on the real page shared by the front end's window tests: finding controls by what
// they say, waiting for texts, reading the data root the program writes, and large drafts to open.

import fs from "node:fs/promises";
import path from "node:path";
import { after, before } from "node:test";

import { start } from "./harness.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export const KEY_ENTER = "\uE007";
export const KEY_ESCAPE = "\uE00C";

export async function until(what, check, limitMs = 15000) {
  const deadline = Date.now() + limitMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

// The first element matching `css` whose text, trimmed, is `text`; null when there is none.
export async function elementWithText(app, css, text) {
  const found = await app.execute(
    `const [css, text] = arguments;
     return Array.from(document.querySelectorAll(css)).find((e) => e.textContent.trim() === text) ?? null;`,
    [css, text],
  );
  return found ? found[ELEMENT] : null;
}

export async function button(app, text) {
  return until(`the button "${text}"`, () => elementWithText(app, "button", text));
}

// Waits until the element stands still (a smooth scroll may be moving it), so the click lands on it.
export async function steady(app, element) {
  const where = () => app.execute(`const r = arguments[0].getBoundingClientRect(); return [r.x, r.y].join();`, [{ [ELEMENT]: element }]);
  let last = await where();
  await until("the element to stand still", async () => {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const now = await where();
    const still = now === last;
    last = now;
    return still;
  });
  return element;
}

// Clicks the first element that `css` finds, once it is there and stands still.
export async function clickFound(app, css) {
  const found = await until(`the element ${css}`, () => app.find(css));
  await app.click(await steady(app, found));
}

export async function clickButton(app, text) {
  await app.click(await steady(app, await button(app, text)));
}

export async function statusLine(app) {
  return app.execute(`return document.querySelector(".status-line")?.textContent ?? null;`);
}

export async function waitForStatus(app, accept, limitMs = 15000) {
  return until("the status line", async () => {
    const text = await statusLine(app);
    return text !== null && accept(text) ? text : null;
  }, limitMs);
}

export async function settingsFile(app) {
  const file = path.join(app.dataRoot(), "settings.json");
  try {
    return { text: await fs.readFile(file, "utf8"), mode: (await fs.stat(file)).mode & 0o777 };
  } catch {
    return null;
  }
}

// Clicks a Library entry by its shown text (title then version), scrolled into view first.
export async function openLibraryItem(app, text) {
  const item = await until(`the Library entry "${text}"`, () => elementWithText(app, ".library-item", text));
  await app.execute(`arguments[0].scrollIntoView({ block: "center" });`, [{ [ELEMENT]: item }]);
  await app.click(item);
}

// The canvas's cells as the SVG draws them: shape, logical id (the graph's prefix dropped), text,
// the line's dash for edges and the viewport box of the cell.
export function canvasCells(app) {
  return app.execute(`return Array.from(document.querySelectorAll(".canvas-host g.x6-cell")).map((g) => {
    const box = (g.classList.contains("x6-edge") ? g : g.querySelector("rect")).getBoundingClientRect();
    const line = g.querySelector("path:not([stroke=transparent])");
    return { shape: g.getAttribute("data-shape"), id: g.getAttribute("data-cell-id").replace(/^[^:]*:/, ""),
      text: g.textContent, dash: line?.getAttribute("stroke-dasharray") ?? null,
      box: { x: box.x, y: box.y, width: box.width, height: box.height } };
  });`);
}

// The first cell `accept` takes, once it is found twice in the same place: the canvas may still be
// moving its view (after a load, or a view switch that resized it), and a press must land on it.
export async function canvasCell(app, accept, what = "the canvas cell") {
  let last = null;
  return until(what, async () => {
    const found = (await canvasCells(app)).find(accept) ?? null;
    const still = found !== null && last !== null && found.id === last.id && JSON.stringify(found.box) === JSON.stringify(last.box);
    last = found;
    return still ? found : null;
  });
}

const mouse = (actions) => [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }];
const at = (x, y, duration = 0) => ({ type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y), duration });

export async function clickAt(app, x, y) {
  await app.actions(mouse([at(x, y), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]));
}

// Presses the mouse at one point, moves in steps to the other and lets go there.
export async function dragFrom(app, from, to) {
  await app.actions(mouse([
    // Hovered first, as a hand would: a form shows its ports only while the pointer is over it.
    at(from.x, from.y), { type: "pause", duration: 300 }, { type: "pointerDown", button: 0 }, { type: "pause", duration: 100 },
    at((from.x + to.x) / 2, (from.y + to.y) / 2, 150), at(to.x, to.y, 150),
    { type: "pause", duration: 100 }, { type: "pointerUp", button: 0 },
  ]));
}

// Types keys to whatever has the focus; `keys` is a list of key values (e.g. KEY_DELETE).
export async function pressKeys(app, keys) {
  const actions = [];
  for (const chord of keys) {
    const held = chord.split("");
    actions.push(...held.map((value) => ({ type: "keyDown", value })), ...held.reverse().map((value) => ({ type: "keyUp", value })));
  }
  await app.actions([{ type: "key", id: "keyboard", actions }]);
}

export const KEY_DELETE = "\uE017";
export const KEY_CONTROL = "\uE009";

export const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

/**
 * Starts the program (with a registry token) before this file's tests, once its toolbar shows, and
 * stops it after them; `use` is handed the running session.
 */
export function startForTheseTests(use) {
  let app;
  before(async () => {
    app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" } });
    use(app);
    await button(app, "Save draft");
  });
  after(async () => {
    await app?.stop();
  });
}

// A draft of `forms` forms on a grid, one field each, joined in a row.
export function gridDraft(forms, name = "Grid") {
  const fields = Array.from({ length: forms }, (_, i) => ({ fieldId: `f${i}`, label: `Field ${i}`, shape: { kind: "string" } }));
  const steps = fields.map((field, i) => ({ op: "collect-fields", id: `form-${i}`, label: `Form ${i}`, role: "Starter", fields: [field.fieldId] }));
  const positions = Object.fromEntries(steps.map((step, i) => [step.id, { x: 80 + (i % 20) * 300, y: 80 + Math.floor(i / 20) * 220 }]));
  const edges = steps.slice(1).map((step, i) => ({ from: steps[i].id, to: step.id, kind: "always" }));
  const id = `@local/${name.toLowerCase()}@0.1.0`;
  return { id, label: name, fields, flowGuides: [{ id: "main", label: "Main", roles: ["Starter"], steps, edges, layout: { steps: positions, fields: {} } }] };
}
