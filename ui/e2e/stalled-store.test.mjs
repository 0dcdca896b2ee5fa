// The window while the object store stalls: an S3 service on loopback that answers while the program
// starts and then accepts requests without ever answering them. The monitor waits on it; the canvas
// and the bridge keep answering.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { start } from "./harness.mjs";
import { silencedS3 } from "./silent-s3.mjs";
import { button, canvasCell, clickAt, clickButton, until } from "./page.mjs";

let s3;
let app;

before(async () => {
  s3 = silencedS3();
  const endpoint = await s3.listen();
  app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t", S3_ENDPOINT: endpoint } });
  await button(app, "Save draft");
});

after(async () => {
  await app?.stop();
  await s3?.close();
});

// Round trips of a small command through the bridge, each timed inside the page.
const bridgeTimes = () => app.executeAsync(`const done = arguments[0];
  (async () => {
    const times = [];
    for (let i = 0; i < 10; i++) {
      const started = performance.now();
      await window.__veldric__.invoke("canonical_hash", { document: { i } });
      times.push(performance.now() - started);
    }
    return times;
  })().then(done, (error) => done(String(error)));`);

// The times between the frames the page draws over one second, timed inside the page.
const frameTimes = () => app.executeAsync(`const done = arguments[0];
  const times = [];
  let last = performance.now();
  const until = last + 1000;
  const frame = (now) => {
    times.push(now - last);
    last = now;
    if (now < until) requestAnimationFrame(frame); else done(times);
  };
  requestAnimationFrame(frame);`);

const shown = (values) => `${values.map((t) => t.toFixed(1)).join(", ")} ms`;

// A window that waits on the store is held for the whole stall bound (30 s a request); a loaded test
// machine can be slow for reasons of its own, but not for that long. How quickly the window answers
// is a figure for a benchmark, not for this test.
const HELD_MS = 10000;

async function assertAnswering(t, what, measure) {
  const times = await measure();
  assert.ok(Array.isArray(times) && times.length > 0, `${what}: ${times}`);
  const sorted = [...times].sort((a, b) => a - b);
  t.diagnostic(`${what}: median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, longest ${sorted.at(-1).toFixed(1)} ms of ${times.length}`);
  assert.ok(Math.max(...times) < HELD_MS, `${what} held: ${shown(times)}`);
}

test("while the monitor waits on a silent store, the canvas and the bridge keep answering", async (t) => {
  s3.state.silent = true;
  await clickButton(app, "Analytics");
  await until("the seeded package", async () =>
    (await app.execute(`return document.querySelector(".analytics-workspace select")?.value;`)) === "@varirev/economic-intent@1.0.0");
  await clickButton(app, "Open monitor");
  await until("the monitor waiting on the store", async () =>
    s3.state.unanswered > 0 && (await button(app, "Refreshing…")));
  await app.screenshot("stalled-store-monitor-waiting");

  await clickButton(app, "Definition");
  const form = await canvasCell(app, (cell) => cell.shape === "rect" && cell.text === "Unnamed-Form-1", "the form");
  await app.execute(`window.__pressed = false;
    document.querySelector(".canvas-host").addEventListener("pointerdown", () => { window.__pressed = true; },
      { once: true, capture: true });`);
  await clickAt(app, form.box.x + 20, form.box.y + 10);
  await until("the press on the canvas", () => app.execute(`return window.__pressed;`));
  await assertAnswering(t, "frames of the canvas", frameTimes);
  await assertAnswering(t, "bridge round trips", bridgeTimes);
  await app.screenshot("stalled-store-definition");
  // The monitor's read is still waiting on the store (the page has left Analytics, not the command).
  assert.ok(s3.state.unanswered > 0);
});

// A monitor read that the store leaves unanswered ends at the store's stall bound with an error,
// and its answer comes long after the call: three such reads in a row leave the window answering,
// and the program ends cleanly.
test("three monitor reads in a row against the silent store each end in an error; the window goes on", async () => {
  const silent = silencedS3();
  // Each store request ends at a stall bound of 5 s rather than 30 s, so that reads end in the test's time.
  const app = await start({
    env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t", S3_ENDPOINT: await silent.listen(), TARNIVO_TEST_S3_STALL_SECONDS: "5" },
  });
  try {
    await button(app, "Save draft");
    silent.state.silent = true;
    await clickButton(app, "Analytics");
    await threeReads(app);
  } finally {
    await app.stop();
    await silent.close();
  }
  assert.equal(app.ending, "exit 0");
});

async function threeReads(app) {
  for (let read = 0; read < 3; read++) {
    await until(`read ${read + 1} to end`, async () =>
      (await app.execute(`const b = Array.from(document.querySelectorAll(".analytics-workspace button.btn-primary"))[0];
        return !!b && !b.disabled && b.textContent === "Open monitor";`)), 120000);
    await clickButton(app, "Open monitor");
    await until(`read ${read + 1} waiting on the store`, () => button(app, "Refreshing…"));
  }
  await until("the last read to end", async () =>
    (await app.execute(`return document.querySelector(".analytics-error")?.textContent ?? "";`)) !== "" &&
    (await app.execute(`return !document.querySelector(".analytics-workspace button.btn-primary").disabled;`)), 120000);
  await app.screenshot("stalled-store-three-reads");
  assert.equal(typeof (await app.invoke("canonical_hash", { document: null })), "string");
}
