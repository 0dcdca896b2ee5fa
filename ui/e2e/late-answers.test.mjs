// Answers that come back late and out of order: under the test switch the program holds each
// answer back (TARNIVO_TEST_REPLY_DELAY_MS, a different share of it for each answer), while the page
// keeps calling, reloads and navigates. Each call gets its own answer exactly once, or goes with
// its page, and the program ends cleanly.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";

import { cliPath, start } from "./harness.mjs";

const HELD_MS = Number(process.env.HELD ?? 14000);

// Starts `count` calls and records, in the page that made them, each call's answers.
const startCalls = (app, round, count) => app.execute(`const [round, count] = arguments;
  const answers = (window.__answers ??= {});
  for (let i = 0; i < count; i++) {
    const id = round + ":" + i;
    window.__veldric__.invoke("canonical_hash", { document: { id } }).then(
      (value) => { (answers[id] ??= []).push(value); },
      (error) => { (answers[id] ??= []).push("error " + error); });
  }`, [round, count]);

async function waitForAnswers(app, expected) {
  const deadline = Date.now() + HELD_MS * 3;
  for (;;) {
    const got = await app.execute(`return window.__answers ?? {};`);
    if (Object.keys(got).length >= expected || Date.now() > deadline) return got;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

// The answer each call should get, from the command-line runner on a data root of the test's own.
function expectedHashes(app, ids) {
  const lines = ids.map((id) => JSON.stringify({ id, cmd: "canonical_hash", args: { document: { id } } })).join("\n");
  const root = path.join(app.home, "cli");
  const out = execFileSync(cliPath, ["--data-root", root, "--batch"], { input: lines, encoding: "utf8" });
  return Object.fromEntries(out.trim().split("\n").map((line) => JSON.parse(line)).map(({ id, value }) => [id, value]));
}

test("late answers reach their own calls once, across reloads and navigation, and the program ends cleanly", async () => {
  const app = await start({ env: { TARNIVO_TEST_REPLY_DELAY_MS: String(HELD_MS) } });
  try {
    // Calls whose page goes before their answers come: they go with it.
    await startCalls(app, "reloaded", 100);
    await app.client.refresh();
    await app.waitForBridge();
    await startCalls(app, "navigated", 100);
    await app.client.navigate("app://localhost/index.html?again");
    await app.waitForBridge();

    // Calls answered while the page is quiet for longer than the engine keeps its script context,
    // and calls made after that quiet, answered later still.
    await startCalls(app, "first", 150);
    await new Promise((resolve) => setTimeout(resolve, 11000));
    await startCalls(app, "second", 150);
    const got = await waitForAnswers(app, 300);

    const ids = Object.keys(got).sort();
    const want = [...Array(150).keys()].flatMap((i) => [`first:${i}`, `second:${i}`]).sort();
    assert.deepEqual(ids, want);
    const hashes = expectedHashes(app, ids);
    const wrong = ids.filter((id) => got[id].length !== 1 || got[id][0] !== hashes[id]);
    assert.deepEqual(wrong.map((id) => [id, got[id]]), []);
    assert.equal(await app.invoke("canonical_hash", { document: { id: "after" } }), expectedHashes(app, ["after"]).after);
  } finally {
    await app.stop();
  }
  assert.equal(app.ending, "exit 0");
});
