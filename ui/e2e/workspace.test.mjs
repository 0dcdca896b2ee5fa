// The Definition workspace in the real window: saving a draft, running a guide in the Test Runner,
// saving a local package and exporting it for Orvane through the folder picker, and Auto layout of
// a large draft.

import assert from "node:assert/strict";
import fs from "node:fs/promises";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { start } from "./harness.mjs";
import { button, clickButton, elementWithText, gridDraft, KEY_CONTROL, openLibraryItem, pressKeys, until, waitForStatus } from "./page.mjs";

let app;
let exportDir;
// A registry that takes every connection and never says a word.
const silentRegistry = net.createServer(() => {});

before(async () => {
  exportDir = await fs.mkdtemp(path.join(os.tmpdir(), "veldric-export-"));
  await new Promise((resolve) => silentRegistry.listen(0, "127.0.0.1", resolve));
  app = await start({
    env: {
      TARNIVO_REGISTRY_PUBLISH_TOKEN: "t",
      TARNIVO_TEST_PICK_FOLDER: exportDir,
      TARNIVO_REGISTRY_URL: `http://127.0.0.1:${silentRegistry.address().port}`,
      TARNIVO_TEST_REGISTRY_CONNECT_SECONDS: "1",
      TARNIVO_TEST_REGISTRY_STALL_SECONDS: "1",
    },
  });
  await button(app, "Save draft");
});

after(async () => {
  await app?.stop();
  silentRegistry.close();
  await fs.rm(exportDir, { recursive: true, force: true });
});

test("Save draft reports the new draft id and the Library lists the draft", async () => {
  await clickButton(app, "Save draft");
  const status = await waitForStatus(app, (text) => text.startsWith("Saved draft "));
  assert.match(status, /^Saved draft [0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  await until("the draft in the Library", () => elementWithText(app, ".library-item", "Untitled0.1.0"));
  await app.screenshot("draft-saved");
});

test("a field filled in the Test Runner completes the run on Continue", async () => {
  await clickButton(app, "New");
  await waitForStatus(app, (text) => text === "New draft");
  await clickButton(app, "Add");
  await clickButton(app, "Test Runner");
  const input = await until("the runner's field", async () => (await app.findAll(".runner-box input[type=text]"))[0]);
  await app.type(input, "hello");
  await clickButton(app, "Continue");
  await until("the finished run", async () =>
    (await app.execute(`return document.querySelector(".test-runner > p.muted")?.textContent;`)) === "run completed",
  );
  await app.screenshot("runner-completed");
});

test("Save local, then Export for Orvane writes the package into the picked folder", async () => {
  await clickButton(app, "Canvas");
  await clickButton(app, "Save local");
  await waitForStatus(app, (text) => text.startsWith("Saved local package "));
  await clickButton(app, "Export for Orvane");
  const status = await waitForStatus(app, (text) => text.startsWith("Exported "));
  assert.match(status, new RegExp(`^Exported [1-9][0-9]* package\\(s\\) to ${exportDir.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`));
  assert.ok((await fs.readdir(exportDir, { recursive: true })).some((name) => name.endsWith(".json")));
});

test("Publish and Unpublish to a registry that never answers end with its error and give the buttons back", async () => {
  const held = ["Save draft", "Publish", "Unpublish", "Save local", "Auto layout"];
  const disabled = () => app.execute(
    `return arguments[0].map((text) => Array.from(document.querySelectorAll("button"))
       .find((b) => b.textContent.trim() === text)?.disabled ?? null);`, [held]);
  for (const [action, failed] of [["Publish", "registry publish failed: "], ["Unpublish", "registry unpublish failed: "]]) {
    await clickButton(app, action);
    assert.deepEqual(await disabled(), held.map(() => true), `${action} holds the buttons while it waits`);
    const status = await waitForStatus(app, (text) => text.startsWith(failed), 30000);
    assert.match(status, /Operation too slow/);
    assert.deepEqual(await disabled(), held.map(() => false), `the buttons are back after ${action}`);
  }
  await app.screenshot("registry-silent");
});

// The positions of the open guide's forms, as the Source view shows the document.
async function shownPositions() {
  await clickButton(app, "Source");
  const text = await app.execute(`return document.querySelector(".source-view pre").textContent;`);
  await clickButton(app, "Source");
  return JSON.parse(text).flowGuides[0].layout.steps;
}

test("Auto layout of a 200-form draft runs its engine in a worker from the program's files, and Ctrl+Z puts the forms back", async () => {
  const draft = gridDraft(200);
  const { draftId } = await app.invoke("save_draft", { draftId: null, packageId: draft.id, document: draft });
  await app.client.refresh();
  await app.waitForBridge();
  await openLibraryItem(app, "Grid0.1.0");
  await waitForStatus(app, (text) => text === `Opened draft ${draftId}`);
  const placed = draft.flowGuides[0].layout.steps;
  assert.deepEqual(await shownPositions(), placed);

  await clickButton(app, "Auto layout");
  await waitForStatus(app, (text) => text === "Auto-laid out FormBoxes", 30000);
  await app.screenshot("auto-layout-200");
  // The forms are joined in a row, which the layout lays out left to right.
  const laidOut = await shownPositions();
  const xs = draft.flowGuides[0].steps.map((step) => laidOut[step.id].x);
  assert.ok(xs.every((x, i) => i === 0 || x > xs[i - 1]), `x along the row: ${xs.slice(0, 5).join(", ")}, …`);
  assert.equal(new Set(Object.values(laidOut).map((p) => p.y)).size, 1);

  await pressKeys(app, [KEY_CONTROL + "z"]);
  // Drawn anew, as the layout was: the canvas shows the grid again, each form over the one 20 after
  // it (the canvas draws a title's blanks as no-break spaces).
  await until("the grid drawn again", async () => {
    const drawn = new Map(await app.execute(`return Array.from(document.querySelectorAll(".canvas-host g.x6-node[data-shape=rect]"),
      (g) => [g.textContent.replace(/\\s+/g, " ").trim(), g.querySelector("rect").getBoundingClientRect().toJSON()]);`));
    const columns = [...drawn].flatMap(([title, box]) => {
      const below = drawn.get(`Form ${Number(title.slice(5)) + 20}`);
      return below ? [Math.abs(below.x - box.x) < 1 && below.y > box.y] : [];
    });
    return columns.length > 0 && columns.every(Boolean);
  });
  await app.screenshot("auto-layout-200-undone");
  assert.deepEqual(await shownPositions(), placed);
});
