// How the program ends: the user closing the window, the driver closing its view, SIGTERM, and a
// second start handing over to the running window. Each is a clean exit with status 0, never a
// signal, which a desktop would report as a crash.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { test } from "node:test";

import { programPath, start } from "./harness.mjs";
import { button } from "./page.mjs";

// Runs `command` in the program's desktop session and resolves with how it ended.
function runInSession(session, command, args) {
  const env = {
    ...process.env, DISPLAY: session.display, XAUTHORITY: session.xauthority,
    DBUS_SESSION_BUS_ADDRESS: session.bus, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1",
  };
  const child = spawn(command, args, { env, stdio: "ignore" });
  const ended = new Promise((resolve) => child.once("exit", (code, signal) => resolve(signal ? `signal ${signal}` : `exit ${code}`)));
  return { child, ended };
}

async function withWindow(use) {
  const app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" } });
  try {
    await button(app, "Save draft");
    await use(app, await app.started());
  } finally {
    await app.stop();
  }
  return app.ending;
}

test("the driver closing its view ends the program with status 0", async () => {
  assert.equal(await withWindow(async () => {}), "exit 0");
});

test("SIGTERM ends the program with status 0", async () => {
  const ending = await withWindow(async (app, session) => {
    process.kill(session.pid, "SIGTERM");
    assert.ok(await app.readEnding(20000), "the program did not leave");
  });
  assert.equal(ending, "exit 0");
});

test("the window closed through the window manager ends the program with status 0", async () => {
  const ending = await withWindow(async (app, session) => {
    const manager = runInSession(session, "openbox", []);
    try {
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const close = runInSession(session, "wmctrl", ["-c", "Tarnivo Veldric"]);
      assert.equal(await close.ended, "exit 0");
      assert.ok(await app.readEnding(20000), "the program did not leave");
    } finally {
      manager.child.kill("SIGTERM");
    }
  });
  assert.equal(ending, "exit 0");
});

test("a second start hands over to the running window and exits 0; the first ends with 0 later", async () => {
  const ending = await withWindow(async (app, session) => {
    const second = runInSession(session, programPath, []);
    assert.equal(await second.ended, "exit 0");
    assert.equal(await app.readEnding(0), null, "the first window left");
    assert.equal(typeof (await app.invoke("canonical_hash", { document: null })), "string");
  });
  assert.equal(ending, "exit 0");
});
