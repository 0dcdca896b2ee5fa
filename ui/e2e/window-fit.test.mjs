// The workspaces fit the window at the sizes users run it at: the Definition canvas keeps most of
// the centre column beside a long palette, and the Analytics monitor keeps its zoom toolbar in view.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { cliPath, start } from "./harness.mjs";
import { button, clickButton, openLibraryItem, until, waitForStatus } from "./page.mjs";

const SIZES = [
  [1280, 800],
  [1024, 700],
];

// A draft of 60 forms holding two fields each, so the palette lists 180 chips.
function bigDraft() {
  const fields = Array.from({ length: 120 }, (_, i) => ({ fieldId: `f${i + 1}`, label: `Field ${i + 1}`, shape: { kind: "string" } }));
  const steps = Array.from({ length: 60 }, (_, i) => ({
    op: "collect-fields", id: `form-${i + 1}`, label: `Form ${i + 1}`, fields: [`f${2 * i + 1}`, `f${2 * i + 2}`], role: "Starter",
  }));
  return { id: "@local/big@0.1.0", label: "Big", fields, flowGuides: [{ id: "main", label: "Main", roles: ["Starter"], steps, edges: [] }] };
}

function saveDraft(dataRoot, document) {
  return new Promise((resolve, reject) => {
    const child = execFile(cliPath, ["--data-root", dataRoot, "save_draft", "-"], (error, stdout, stderr) =>
      error ? reject(new Error(`${error.message}\n${stderr}`)) : resolve(stdout));
    child.stdin.end(JSON.stringify({ draftId: null, packageId: document.id, document }));
  });
}

let app;

before(async () => {
  const home = await fs.mkdtemp(path.join(os.tmpdir(), "veldric-e2e-"));
  await saveDraft(path.join(home, "data", "example.tarnivo.Veldric"), bigDraft());
  app = await start({ home, env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" } });
  await button(app, "Save draft");
});

after(async () => {
  await app?.stop();
});

async function resize(width, height) {
  await app.client.setWindowRect({ width, height });
  await until(`a ${width} × ${height} page`, async () =>
    JSON.stringify(await app.execute(`return [innerWidth, innerHeight];`)) === JSON.stringify([width, height]));
}

const boxOf = (css) => app.execute(`const r = document.querySelector(arguments[0])?.getBoundingClientRect();
  return r ? { top: r.top, bottom: r.bottom, height: r.height } : null;`, [css]);

test("the canvas keeps most of the centre column beside the palette of a large draft", async () => {
  await openLibraryItem(app, "Big0.1.0");
  await waitForStatus(app, (text) => text.startsWith("Opened draft "));
  for (const [width, height] of SIZES) {
    await resize(width, height);
    const centre = await boxOf(".definition-center");
    const canvas = await until("the canvas", () => boxOf(".definition-center .canvas-host-wrap"));
    await app.screenshot(`big-draft-${width}x${height}`);
    assert.ok(canvas.height >= centre.height / 2, `canvas ${canvas.height} px of ${centre.height} px at ${width} × ${height}`);
    const zoom = await boxOf(".definition-center .canvas-zoom-controls");
    assert.ok(zoom.bottom <= height, `zoom toolbar ends at ${zoom.bottom} of ${height}`);
  }
});

test("the Analytics monitor keeps its zoom toolbar in the window", async () => {
  await clickButton(app, "Analytics");
  await until("the seeded package", async () =>
    (await app.execute(`return document.querySelector(".analytics-workspace select")?.value;`)) === "@varirev/economic-intent@1.0.0");
  await clickButton(app, "Open monitor");
  for (const [width, height] of SIZES) {
    await resize(width, height);
    const zoom = await until("the monitor's zoom toolbar", () => boxOf(".analytics-monitor .canvas-zoom-controls"));
    const canvas = await boxOf(".analytics-monitor .canvas-host-wrap");
    await app.screenshot(`analytics-monitor-${width}x${height}`);
    assert.ok(zoom.top >= 0 && zoom.bottom <= height, `zoom toolbar at ${zoom.top}-${zoom.bottom} of ${height}`);
    assert.ok(canvas.height >= 150, `monitor canvas ${canvas.height} px high`);
  }
});
