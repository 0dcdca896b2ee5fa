// The real program in a real window: the page's bridge answers like the command-line runner, the
// page shows the application frame, and the folder picker answers from the test variable.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { cliPath, start } from "./harness.mjs";
import { until } from "./page.mjs";

const run = promisify(execFile);
const nullHash = "74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b";

let app;

before(async () => {
  app = await start({ env: { TARNIVO_TEST_PICK_FOLDER: "/srv/picked" } });
});

after(async () => {
  await app?.stop();
});

async function cliAnswer(command, args) {
  const { stdout } = await run(cliPath, [command, JSON.stringify(args)], {
    env: { ...process.env, XDG_DATA_HOME: app.dataHome, DATASET_PLANE_BACKEND: "fs" },
  });
  return JSON.parse(stdout);
}

test("canonical_hash through the page equals the command-line runner's", async () => {
  const document = { id: "x", kind: ["ä", 1.5, null], nested: { b: true, a: 1e16 } };
  const hash = await app.invoke("canonical_hash", { document });
  assert.match(hash, /^[0-9a-f]{64}$/);
  assert.equal(hash, await cliAnswer("canonical_hash", { document }));
  assert.equal(await app.invoke("canonical_hash", { document: null }), nullHash);
});

test("the page renders the application frame", async () => {
  const shown = await until("the frame", () =>
    app.execute(`const nav = document.querySelector(".shell-nav");
                 return nav && nav.textContent.includes("Definition") && nav.textContent.includes("Analytics")
                   ? document.querySelector(".brand-button").getAttribute("aria-label") : null;`),
  );
  assert.equal(shown, "Tarnivo Veldric menu");
  assert.equal(await app.client.title(), "Tarnivo Veldric");
  await app.screenshot("smoke");
});

test("errors arrive as plain strings and shell commands pass the grant", async () => {
  await assert.rejects(app.invoke("load_draft", {}), (error) => error.text.includes("draftId"));
  await assert.rejects(app.invoke("no_such_command"), (error) => error.text.includes("no_such_command"));
  await assert.rejects(app.invoke("plugin:window|set_title", { title: "x" }), /not allowed/);
  assert.equal(await app.invoke("plugin:dialog|open", { options: { directory: true } }), "/srv/picked");
});
