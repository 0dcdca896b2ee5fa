// The frame and the Settings dialog in the real window: the start-up token prompt, saving settings
// without copying the environment's token, the licences view and the dark colour scheme.

import assert from "node:assert/strict";
import fs from "node:fs/promises";
import { test } from "node:test";

import { start } from "./harness.mjs";
import { button, clickButton, KEY_ENTER, KEY_ESCAPE, settingsFile, until, clickFound } from "./page.mjs";

const dialogTitle = (app) => app.execute(`return document.querySelector('[role="dialog"] h2')?.textContent ?? null;`);
const primaryEnabled = (app) => app.execute(`const b = document.querySelector(".settings-panel .btn-primary"); return !!b && !b.disabled;`);

test("with no token the prompt asks for one, cannot be escaped, and does not come back after a restart", async () => {
  const first = await start({ keepData: true });
  try {
    assert.equal(await until("the token prompt", () => dialogTitle(first)), "Registry publish token");
    const labels = await first.execute(`return Array.from(document.querySelectorAll('[role="dialog"] button')).map((b) => b.textContent);`);
    assert.deepEqual(labels, ["Save and continue"]);
    await until("the settings read", () => primaryEnabled(first));
    const token = await first.find('[role="dialog"] input[type="password"]');
    await first.type(token, KEY_ESCAPE);
    assert.equal(await dialogTitle(first), "Registry publish token");
    await first.type(token, `t0k${KEY_ENTER}`);
    await until("the prompt to close", async () => (await dialogTitle(first)) === null);
    const saved = await settingsFile(first);
    assert.equal(JSON.parse(saved.text).registryPublishToken, "t0k");
    assert.equal(saved.mode, 0o600);
    await first.screenshot("token-prompt-saved");
  } finally {
    await first.stop();
  }
  const second = await start({ env: { XDG_DATA_HOME: first.dataHome } });
  try {
    await button(second, "Save draft");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await dialogTitle(second), null);
  } finally {
    await second.stop();
    await fs.rm(first.home, { recursive: true, force: true });
  }
});

test("saving untouched settings keeps the environment's token out of settings.json; the licences load", async () => {
  const app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "env-secret-token" } });
  try {
    await button(app, "Save draft");
    await clickFound(app, 'button[aria-label="Tarnivo Veldric menu"]');
    await clickFound(app, '[role="menuitem"]');
    assert.equal(await until("the Settings dialog", () => dialogTitle(app)), "Settings");
    await until("the settings read", () => primaryEnabled(app));

    await clickButton(app, "Open source licenses");
    const licences = await until("the licence text", async () => {
      const text = await app.execute(`return document.querySelector(".settings-licenses-text")?.textContent ?? "";`);
      return text !== "" && text !== "Loading…" ? text : null;
    });
    for (const component of [/## elkjs /, /## @antv\/x6-common /, /## lodash-es /, /## Mozilla CA certificate store \(from Debian's ca-certificates\) /]) {
      assert.match(licences, component);
    }
    await app.screenshot("licences");
    await clickFound(app, 'button[aria-label="Back to settings"]');

    await until("the settings view", () => primaryEnabled(app));
    await clickButton(app, "Save");
    await until("the dialog to close", async () => (await dialogTitle(app)) === null);
    const saved = await settingsFile(app);
    assert.ok(saved === null || !saved.text.includes("env-secret-token"));
  } finally {
    await app.stop();
  }
});

test("the dark desktop scheme switches the page's colours", async () => {
  const app = await start({ dark: true, env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" } });
  try {
    await button(app, "Save draft");
    const colours = await app.execute(`return {
      body: getComputedStyle(document.body).backgroundColor,
      source: getComputedStyle(document.documentElement).getPropertyValue("--bg").trim(),
    };`);
    assert.equal(colours.body, "rgb(18, 18, 18)");
    assert.equal(colours.source, "#121212");
    await app.screenshot("dark-scheme");
  } finally {
    await app.stop();
  }
});
