// Only the page's own top frame reaches the bridge, and the page reaches no other origin: a
// sandboxed frame's calls are refused and never run, a call without the bridge's sender key is
// refused even from the top frame, and the content security policy stops inline scripts and
// connections to other origins.

import assert from "node:assert/strict";
import fs from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import { after, before, test } from "node:test";

import { start } from "./harness.mjs";

const token = "s3cr3t-e2e-token";
let app;

before(async () => {
  app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: token } });
});

after(async () => {
  await app?.stop();
});

// Posts each message straight to the bridge's handler, as code that bypasses the bridge script
// would, and reports how each was answered.
const postDirectly = `
  const [messages, done] = arguments;
  const handler = window.webkit.messageHandlers.veldric;
  Promise.all(messages.map((message) => handler.postMessage(message).then(
    (reply) => ({ answered: true, reply: String(reply) }),
    (error) => ({ answered: false, reply: String(error) }))))
    .then(done, (error) => done([{ answered: false, reply: "post failed: " + error }]));`;

const draft = { id: "@t/framed@1.0.0", label: "Framed", fields: [], flowGuides: [] };
const messages = [
  { cmd: "get_veldric_settings", args: "{}" },
  { cmd: "save_draft", args: JSON.stringify({ draftId: null, packageId: draft.id, document: draft }) },
  { cmd: "get_veldric_settings", args: "{}", key: "0".repeat(64) },
];

function assertRefused(outcomes) {
  assert.equal(outcomes.length, messages.length);
  for (const outcome of outcomes) {
    assert.ok(!outcome.reply.includes(token), outcome.reply);
    assert.match(outcome.reply, /not allowed on window main/);
  }
}

async function draftFiles() {
  return fs.readdir(path.join(app.dataRoot(), "drafts")).catch(() => []);
}

test("a sandboxed frame gets no answer from the bridge and nothing it asks for runs", async () => {
  const frame = await app.executeAsync(`
    const done = arguments[0];
    const frame = document.createElement("iframe");
    frame.setAttribute("sandbox", "allow-scripts");
    frame.srcdoc = "<p>framed</p><script>parent.postMessage('inline script ran', '*')</script>";
    window.__framed__ = [];
    window.addEventListener("message", (event) => window.__framed__.push(String(event.data)));
    frame.addEventListener("load", () => done(frame));
    document.body.append(frame);`);
  await app.client.switchToFrame(Object.values(frame)[0]);
  let outcomes;
  try {
    outcomes = await app.executeAsync(postDirectly, [messages]);
  } finally {
    await app.client.switchToFrame(null);
  }
  assertRefused(outcomes);
  assert.deepEqual(await app.invoke("list_drafts"), []);
  assert.deepEqual(await draftFiles(), []);
  assert.deepEqual(await app.execute("return window.__framed__;"), []);
});

test("the top frame too is refused when it bypasses the bridge script, which alone holds the key", async () => {
  assertRefused(await app.executeAsync(postDirectly, [messages]));
  assert.deepEqual(await draftFiles(), []);
  const settings = await app.invoke("get_veldric_settings");
  assert.equal(settings.registryPublishToken, token);
});

test("the page runs no inline script and connects to no other origin", async () => {
  const seen = [];
  const server = http.createServer((request, response) => {
    seen.push(request.url);
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.end("reached");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const url = `http://127.0.0.1:${server.address().port}/probe`;
    const outcome = await app.executeAsync(`
      const [url, done] = arguments;
      const script = document.createElement("script");
      script.textContent = "window.__inline__ = true";
      document.head.append(script);
      fetch(url).then((response) => response.text(), (error) => "refused: " + error)
        .then((text) => done({ fetched: text, inline: window.__inline__ === true }));`, [url]);
    assert.match(outcome.fetched, /^refused: /);
    assert.equal(outcome.inline, false);
    assert.deepEqual(seen, []);
  } finally {
    server.close();
  }
  await app.screenshot("bridge-refusals");
});

test("the canvas draws its dot grid: images may be data: URLs, while scripts and connections may not", async () => {
  const outcome = await app.executeAsync(`
    const done = arguments[0];
    const violations = [];
    document.addEventListener("securitypolicyviolation", (event) => violations.push(event.violatedDirective + " " + event.blockedURI));
    const settled = (element) => new Promise((resolve) => {
      element.onload = () => resolve("loaded");
      element.onerror = () => resolve("refused");
    });
    (async () => {
      const grid = () => document.querySelector(".canvas-host .x6-graph-grid")?.style.backgroundImage ?? "";
      while (!grid().startsWith('url("data:image/svg+xml')) await new Promise((resolve) => setTimeout(resolve, 50));
      // Zooming draws the grid anew, under the listener.
      const before = grid();
      document.querySelector('button[aria-label="Zoom in"]').click();
      while (grid() === before) await new Promise((resolve) => setTimeout(resolve, 50));
      const image = new Image();
      const imageLoaded = settled(image);
      image.src = grid().slice(5, -2);
      const script = document.createElement("script");
      const scriptLoaded = settled(script);
      script.src = "data:text/javascript,window.__dataScript__=true";
      document.head.append(script);
      const fetched = await fetch("data:text/plain,reached").then((r) => r.text(), (error) => "refused: " + error);
      await new Promise((resolve) => setTimeout(resolve, 100));
      return { image: await imageLoaded, script: await scriptLoaded, ran: window.__dataScript__ === true, fetched,
        imageViolations: violations.filter((v) => v.startsWith("img-src")) };
    })().then(done, (error) => done(String(error)));`);
  assert.deepEqual(outcome, { image: "loaded", script: "refused", ran: false, fetched: outcome.fetched, imageViolations: [] });
  assert.match(outcome.fetched, /^refused: /);
  await app.screenshot("canvas-grid");
});
