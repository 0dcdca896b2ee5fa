// Starts the real program in a private X server and session bus, driven by WebKitWebDriver, on a
// temporary data root. Later real-window tests build on this:
//
//   const app = await start();          // the window is up and the page has its bridge
//   await app.invoke("canonical_hash", { document: null });
//   await app.click(await app.find("button.save"));
//   await app.screenshot("after-save");  // build/e2e-shots/after-save.png
//   await app.stop();

import { spawn } from "node:child_process";
import fsSync from "node:fs";
import fs from "node:fs/promises";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { listensBelow } from "./processes.mjs";
import { WebDriverClient } from "./webdriver.mjs";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const buildDir = process.env.TV_BUILD_DIR ?? path.join(repoRoot, "build");
export const programPath = process.env.TV_PROGRAM ?? path.join(buildDir, "app/tarnivo-veldric");
export const cliPath = process.env.TV_VELDRIC_CLI ?? path.join(buildDir, "app/veldric-cli");
export const shotsDir = path.join(buildDir, "e2e-shots");
// Starts the program in the driver's place and writes down how it ended.
const exitRecorder = path.join(repoRoot, "ui/e2e/exit-recorder.mjs");

// Variables of the developer's machine that would pick another data root or object store.
const hostOnlyVariables = [
  "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "DATASET_PLANE_BACKEND", "S3_ENDPOINT", "S3_BUCKET",
  "S3_REGION", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "TARNIVO_REGISTRY_URL",
  "TARNIVO_REGISTRY_PUBLISH_TOKEN", "TARNIVO_DEFINITIONS_DIR", "TARNIVO_TEST_PICK_FOLDER",
];

export class CommandError extends Error {
  constructor(command, text) {
    super(`${command} failed: ${text}`);
    this.text = text;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(what, check, limitMs) {
  const deadline = Date.now() + limitMs;
  let last;
  while (Date.now() < deadline) {
    try {
      if (await check()) return;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

// The environment the program sees: this one without the host's data, store and test variables,
// plus a fresh data and config home and the test's own variables.
function programEnvironment(dataHome, configHome, extra) {
  const env = { ...process.env };
  for (const name of hostOnlyVariables) delete env[name];
  return {
    ...env,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: configHome,
    GDK_BACKEND: "x11",
    NO_AT_BRIDGE: "1",
    LANG: "C.UTF-8",
    TZ: "UTC",
    ...extra,
  };
}

// GTK settings the page sees as its colour scheme and motion preference.
async function writeGtkSettings(configHome, { dark = false, reducedMotion = false }) {
  await fs.mkdir(path.join(configHome, "gtk-3.0"), { recursive: true });
  const lines = ["[Settings]", `gtk-application-prefer-dark-theme=${dark ? 1 : 0}`,
    `gtk-enable-animations=${reducedMotion ? 0 : 1}`];
  await fs.writeFile(path.join(configHome, "gtk-3.0", "settings.ini"), lines.join("\n") + "\n");
}

/**
 * options: env (extra variables for the program, e.g. TARNIVO_TEST_PICK_FOLDER), dark,
 * reducedMotion, program (path), keepData (leave the temporary folders for inspection), home (the
 * folders of an earlier session started with keepData, to start the program again on its data),
 * bridge (false for a program without the command bridge: start then waits for the page's load).
 */
export async function start(options = {}) {
  const home = options.home ?? await fs.mkdtemp(path.join(os.tmpdir(), "veldric-e2e-"));
  const dataHome = path.join(home, "data");
  const configHome = path.join(home, "config");
  await fs.mkdir(dataHome, { recursive: true });
  await writeGtkSettings(configHome, options);
  for (let attempt = 1; ; attempt++) {
    const launched = await launch({ home, dataHome, configHome }, options);
    if (launched) return launched;
    if (attempt === 3) throw new Error("WebKitWebDriver found each of three free ports taken");
  }
}

// The test files run side by side, and xvfb-run's own pick (-a: the first display without a lock
// file) lets two starts at once take the same display, where the program then meets the other's
// X authority. Each start reserves a number of its own first, by a file only one process can make.
const reserved = [];
process.on("exit", () => {
  for (const file of reserved) fsSync.rmSync(file, { force: true });
});

async function reserveDisplay() {
  for (let display = 200; display < 1200; display++) {
    if (fsSync.existsSync(`/tmp/.X${display}-lock`)) continue;
    const file = path.join(os.tmpdir(), `tv-e2e-display-${display}`);
    try {
      await fs.writeFile(file, String(process.pid), { flag: "wx" });
    } catch {
      continue;
    }
    reserved.push(file);
    return display;
  }
  throw new Error("no free X display number between 200 and 1200");
}

// One start of the driver and the program on a free port; null when another process took the port
// before the driver could listen on it.
async function launch({ home, dataHome, configHome }, options) {
  const port = await freePort();
  const exitRecord = path.join(home, "exit-record");
  await fs.rm(exitRecord, { force: true });
  const recorded = { TV_RECORDED_PROGRAM: options.program ?? programPath, TV_EXIT_RECORD: exitRecord };
  const display = await reserveDisplay();
  const driver = spawn(
    "xvfb-run",
    ["-n", String(display), "-s", "-screen 0 1920x1080x24", "dbus-run-session", "--", "WebKitWebDriver", `--port=${port}`],
    { env: programEnvironment(dataHome, configHome, { ...options.env, ...recorded }), detached: true, stdio: ["ignore", "ignore", "pipe"] },
  );
  let driverLog = "";
  driver.stderr.on("data", (chunk) => {
    driverLog = (driverLog + chunk).slice(-20000);
  });
  const exited = new Promise((resolve) => driver.once("exit", resolve));
  const client = new WebDriverClient(`http://127.0.0.1:${port}`);
  // The data stay until the program is up: a start on a taken port tries again on them.
  const session = new AppSession({ client, driver, exited, home, dataHome, exitRecord, keepData: true });
  const portTaken = () => driverLog.includes("Unable to listen");
  try {
    await waitFor("WebKitWebDriver", async () => {
      if (portTaken()) return true;
      return (await listensBelow(driver.pid, port)) && (await client.status()).ready;
    }, 30000);
    if (portTaken()) {
      await session.stop();
      return null;
    }
    session.launchedAt = Date.now();  // the driver starts the program on the new session
    await client.newSession({
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: exitRecorder, args: ["--automation"] },
      },
    });
    await client.setTimeouts({ script: 30000, implicit: 0 });
    await session.waitForBridge(options.bridge ?? true);
  } catch (error) {
    session.keepData = options.keepData;
    await session.stop();
    error.message += `\n--- driver and program output ---\n${driverLog}`;
    throw error;
  }
  session.keepData = options.keepData;
  return session;
}

export class AppSession {
  constructor({ client, driver, exited, home, dataHome, exitRecord, keepData }) {
    this.client = client;
    this.driver = driver;
    this.exited = exited;
    this.home = home;
    this.dataHome = dataHome;
    this.exitRecord = exitRecord;
    this.keepData = keepData;
    this.launchedAt = null;
    this.ending = null;  // how the program ended, once stopped: "exit 0", "signal SIGSEGV", …
  }

  // The data root the program opened: the identifier's folder under the temporary data home.
  dataRoot(identifier = "example.tarnivo.Veldric") {
    return path.join(this.dataHome, identifier);
  }

  async waitForBridge(bridge = true) {
    await this.executeAsync(`
      const [bridge, done] = arguments;
      const check = () => document.readyState === "complete" && (!bridge || window.__veldric__)
        ? done(true) : setTimeout(check, 20);
      check();`, [bridge]);
  }

  execute(script, args = []) {
    return this.client.execute(script, args);
  }

  executeAsync(script, args = []) {
    return this.client.executeAsync(script, args);
  }

  // Calls a command through the page's bridge; a failed call throws a CommandError with its text.
  async invoke(command, args = {}) {
    const reply = await this.executeAsync(
      `const [command, args, done] = arguments;
       window.__veldric__.invoke(command, args).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: typeof error === "string" ? error : String(error) }));`,
      [command, args],
    );
    if (!reply.ok) throw new CommandError(command, reply.error);
    return reply.value;
  }

  find(css) {
    return this.client.findElement(css);
  }

  findAll(css) {
    return this.client.findElements(css);
  }

  click(element) {
    return this.client.click(element);
  }

  type(element, text) {
    return this.client.sendKeys(element, text);
  }

  actions(actions) {
    return this.client.performActions(actions);
  }

  text(element) {
    return this.client.elementText(element);
  }

  // Waits until the element found by `css` shows text for which `accept` holds; returns the text.
  async waitForText(css, accept, limitMs = 10000) {
    let text;
    await waitFor(`text of ${css}`, async () => accept((text = await this.text(await this.find(css)))), limitMs);
    return text;
  }

  // Saves a PNG of the page under build/e2e-shots/ and returns its path. The DOM runs ahead of
  // the drawn picture, so the shot waits until two frames have been drawn. The driver's shot waits
  // for the page's next paint, which an idle page without composited layers never makes: a pixel
  // of the corner is repainted, unchanged to the eye, for the frames the shot may take.
  async screenshot(name) {
    await this.executeAsync(`const done = arguments[0];
      const mark = document.createElement("div");
      mark.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none";
      document.documentElement.append(mark);
      let frames = 0;
      const repaint = () => {
        mark.style.background = frames % 2 === 0 ? "rgba(0, 0, 0, 0.004)" : "transparent";
        if (++frames < 60) requestAnimationFrame(repaint);
        else mark.remove();
      };
      requestAnimationFrame(repaint);
      requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)));`);
    await fs.mkdir(shotsDir, { recursive: true });
    const file = path.join(shotsDir, `${name}.png`);
    await fs.writeFile(file, await this.client.screenshot());
    return file;
  }

  // Ends the session (the driver closes the window, which ends the program), then the driver with
  // its X server and bus, and removes the temporary folders. Fails when the program ended by a
  // signal; `ending` says how it ended.
  async stop() {
    if (this.stopped) return;
    this.stopped = true;
    try {
      await this.client.deleteSession();
    } catch {
      // The session may not have started; the driver is stopped below either way.
    }
    // Closing the session closes the view, and the program leaves on its own.
    this.ending = await this.readEnding(10000);
    if (this.driver.exitCode === null && this.driver.signalCode === null) {
      try {
        process.kill(-this.driver.pid, "SIGTERM");
      } catch {
        // Already gone.
      }
      await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, 10000))]);
    }
    this.ending ??= await this.readEnding(0);
    if (process.env.TV_E2E_ENDINGS) await fs.appendFile(process.env.TV_E2E_ENDINGS, `${this.ending ?? "no end"} ${path.basename(process.argv[1] ?? "")}\n`);
    if (!this.keepData) await fs.rm(this.home, { recursive: true, force: true });
    // A desktop reports a program that ends by a signal as a crash, whatever the test saw before.
    if (this.ending?.startsWith("signal")) throw new Error(`the program ended by a ${this.ending}`);
  }

  // The program's process id, display, X authority and session bus, as the recorder wrote them.
  async started() {
    return JSON.parse(await fs.readFile(`${this.exitRecord}.started`, "utf8"));
  }

  // How the program ended, as the recorder wrote it; null while it runs (after `limitMs`).
  async readEnding(limitMs) {
    const deadline = Date.now() + limitMs;
    for (;;) {
      try {
        return await fs.readFile(this.exitRecord, "utf8");
      } catch {
        if (Date.now() >= deadline) return null;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }
  }
}
