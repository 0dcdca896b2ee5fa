// Figures of the real program under Xvfb against the floor of its stack (a bare WebKitGTK window
// loading a tiny page, bench/floor_window), started in turn over several rounds, each driven by
// WebKitWebDriver and timed from its own process start (/proc/PID/stat): navigation start, first
// contentful paint and, for the program, the Library shown; the proportional memory (PSS) of each
// with its web and network processes; the first-load script; the bridge round trip; and opening a
// large saved draft from the Library by a click, with the longest gap between frames.
//
//   TV_BUILD_DIR=build-bench node ui/e2e/window-bench.mjs

import fs from "node:fs/promises";
import path from "node:path";

import { buildDir, programPath, repoRoot, start } from "./harness.mjs";
import { silencedS3 } from "./silent-s3.mjs";

const rounds = Number(process.env.TV_BENCH_ROUNDS ?? 7);
const floorPath = process.env.TV_FLOOR_WINDOW ?? path.join(buildDir, "bench/floor_window");
const clockTicks = 100; // USER_HZ, as /proc/PID/stat counts it on Linux
const settleMs = 2000; // after the page shows, before memory is read
const calls = 500;

async function processTree() {
  const parents = new Map();
  for (const entry of await fs.readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await fs.readFile(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // The process ended meanwhile.
    }
  }
  return parents;
}

function below(parents, root) {
  return [...parents.keys()].filter((pid) => {
    for (let p = parents.get(pid); p; p = parents.get(p)) if (p === root) return true;
    return false;
  });
}

// The process running `binary` below the driver.
async function processOf(driverPid, binary) {
  for (const pid of below(await processTree(), driverPid)) {
    if ((await fs.readlink(`/proc/${pid}/exe`).catch(() => "")) === binary) return pid;
  }
  throw new Error(`${binary} not found below the driver`);
}

// The wall-clock time (ms since the epoch) at which the process started, to the clock tick.
async function startedAt(pid) {
  const stat = await fs.readFile(`/proc/${pid}/stat`, "utf8");
  const ticks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const now = Date.now();
  const uptime = Number((await fs.readFile("/proc/uptime", "utf8")).split(" ")[0]);
  return now - (uptime * 1000 - (ticks * 1000) / clockTicks);
}

async function pssKiB(pid) {
  const rollup = await fs.readFile(`/proc/${pid}/smaps_rollup`, "utf8");
  return Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
}

// The process with its web and network processes (its children).
async function treePss(pid) {
  let total = await pssKiB(pid);
  for (const child of below(await processTree(), pid)) total += await pssKiB(child).catch(() => 0);
  return total;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Epoch times of the page's navigation start, first contentful paint and (when named) a mark.
function pageTimes(app, mark) {
  return app.executeAsync(`
    const [mark, done] = arguments;
    const look = () => {
      const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
      const marked = mark ? performance.getEntriesByName(mark, "mark")[0] : null;
      if (!paint || (mark && !marked)) return setTimeout(look, 10);
      const at = (ms) => performance.timeOrigin + ms;
      done({ navigation: at(0), paint: at(paint.startTime), mark: marked ? at(marked.startTime) : null });
    };
    look();`, [mark]);
}

async function measureStart(kind) {
  const program = kind === "program" ? programPath : floorPath;
  const app = await start({ program, bridge: kind === "program" });
  try {
    const pid = await processOf(app.driver.pid, program);
    const origin = await startedAt(pid);
    const times = await pageTimes(app, kind === "program" ? "library-shown" : null);
    await pause(settleMs);
    const figures = {
      navigation: times.navigation - origin,
      paint: times.paint - origin,
      library: times.mark === null ? null : times.mark - origin,
      pss: await treePss(pid),
    };
    return { app, pid, figures };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

// A draft of `forms` forms in a row, one new field each, saved through the bridge.
async function saveGeneratedDraft(app, forms) {
  const fields = [];
  const steps = [];
  const positions = {};
  for (let i = 0; i < forms; i++) {
    const fieldId = `field-${i}`;
    fields.push({ fieldId, label: `Field ${i}`, uses: "@varirev/multiline-text@1.0.0" });
    steps.push({ op: "collect-fields", id: `form-${i}`, label: `Form ${i}`, role: "Starter", fields: [fieldId] });
    positions[`form-${i}`] = { x: 80 + (i % 20) * 300, y: 80 + Math.floor(i / 20) * 220 };
  }
  const edges = steps.slice(1).map((step, i) => ({ from: steps[i].id, to: step.id, kind: "always" }));
  const id = `@bench/forms-${forms}@1.0.0`;
  const document = {
    id,
    label: `Bench ${forms} forms`,
    fields,
    flowGuides: [{ id: "main", label: "Main", roles: ["Starter"], steps, edges, layout: { steps: positions, fields: {} } }],
  };
  const saved = await app.invoke("save_draft", { draftId: null, packageId: id, document });
  return saved.draftId;
}

// Reopens the page so that the Library lists the saved drafts, then opens the draft by clicking its
// Library item; answers the time until the status line names it and a frame was drawn, the time until
// the canvas holds every form and a frame was drawn after, and the longest gap between two frames
// until then.
async function openByClick(app, draftId, title) {
  await app.client.refresh();
  await app.waitForBridge();
  return app.executeAsync(`
    const [draftId, title, done] = arguments;
    const itemFor = () => Array.from(document.querySelectorAll(".library-item"))
      .find((b) => b.querySelector(".library-item__title")?.textContent === title);
    const whenListed = () => {
      const item = itemFor();
      if (!item) return setTimeout(whenListed, 20);
      let last = performance.now();
      let gap = 0;
      let shown = null;
      let filled = null;
      const frame = (now) => {
        gap = Math.max(gap, now - last);
        last = now;
        if (filled !== null) return done({ shownMs: shown - started, filledMs: filled - started, gapMs: gap });
        if (shown === null && document.querySelector(".status-line")?.textContent === "Opened draft " + draftId) shown = now;
        if (shown !== null && performance.getEntriesByName("canvas-filled", "mark").some((m) => m.startTime > started)) filled = now;
        requestAnimationFrame(frame);
      };
      const started = performance.now();
      item.click();
      requestAnimationFrame(frame);
    };
    whenListed();`, [draftId, title]);
}

async function roundTripMs(app) {
  return app.executeAsync(`
    const [count, done] = arguments;
    const document = { id: "bench", label: "Small", fields: [{ id: "a", shape: "string" }] };
    // The page's clock is coarse (about 1 ms), so each sample is the mean of a batch of calls.
    (async () => {
      const batch = 20;
      const samples = [];
      for (let k = 0; k < count / batch; k++) {
        const t = performance.now();
        for (let j = 0; j < batch; j++) await window.__veldric__.invoke("canonical_hash", { document });
        samples.push((performance.now() - t) / batch);
      }
      samples.sort((a, b) => a - b);
      done({ median: samples[Math.floor(samples.length / 2)], p90: samples[Math.floor(samples.length * 0.9)] });
    })();`, [calls]);
}

// The entry script and the chunks the page names for preloading: what the first load fetches.
async function firstLoadScript() {
  const dist = path.join(repoRoot, "ui/dist");
  const page = await fs.readFile(path.join(dist, "index.html"), "utf8");
  const named = [...page.matchAll(/<(?:script[^>]*src|link[^>]*rel="modulepreload"[^>]*href)="([^"]+\.js)"/g)].map((m) => m[1]);
  let bytes = 0;
  for (const file of named) bytes += (await fs.stat(path.join(dist, file))).size;
  const all = (await fs.readdir(path.join(dist, "assets"))).filter((name) => name.endsWith(".js"));
  return { bytes, files: named.length, chunks: all.length };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const ms = (value) => `${Math.round(value)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const list = (values, unit = (v) => Math.round(v)) => `[${values.map(unit).join(", ")}]`;

const samples = { program: [], floor: [] };
let withDraft;
let roundTrip;
for (let round = 0; round < rounds; round++) {
  for (const kind of round % 2 === 0 ? ["program", "floor"] : ["floor", "program"]) {
    const { app, pid, figures } = await measureStart(kind);
    try {
      samples[kind].push(figures);
      if (kind === "program" && round === rounds - 1) {
        roundTrip = await roundTripMs(app);
        const draftId = await saveGeneratedDraft(app, 60);
        await openByClick(app, draftId, "Bench 60 forms");
        await pause(settleMs);
        withDraft = await treePss(pid);
      }
    } finally {
      await app.stop();
    }
  }
}

const large = [];
{
  const app = await start();
  try {
    for (const forms of [200, 1000]) {
      const draftId = await saveGeneratedDraft(app, forms);
      const runs = [];
      for (let i = 0; i < 3; i++) runs.push(await openByClick(app, draftId, `Bench ${forms} forms`));
      large.push({ forms, runs });
    }
  } finally {
    await app.stop();
  }
}

// Pasting a name of 1 MB into the Inspector's Name field of the fresh form, timed inside the page from
// the input event to the next frame, against a text field of the Inspector given the same text (what
// the web view itself needs to lay out such a line); then the gaps between the next frames.
async function longPasteFigures() {
  const length = 1024 * 1024;
  const app = await start();
  try {
    await app.client.setTimeouts({ script: 120000, implicit: 0 });
    const nameField = `Array.from(document.querySelectorAll("label.inspector-field")).find((l) => l.firstChild?.textContent?.trim() === "Name")`;
    await app.executeAsync(`const done = arguments[0]; const look = () => (${nameField} ? done() : setTimeout(look, 50)); look();`);
    const field = await app.executeAsync(`
      const done = arguments[0];
      const input = document.createElement("input");
      ${nameField}.after(input);
      const t0 = performance.now();
      input.value = "Feld ".repeat(${length / 5});
      input.offsetWidth;
      requestAnimationFrame(() => setTimeout(() => { input.remove(); done(performance.now() - t0); }, 0));`);
    const paste = await app.executeAsync(`
      const done = arguments[0];
      const input = ${nameField}.querySelector("input");
      const text = "Lang ".repeat(${length / 5});
      input.focus();
      const t0 = performance.now();
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
      input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));`);
    const frames = [];
    for (let i = 0; i < 4; i++) {
      frames.push(await app.executeAsync(`
        const done = arguments[0];
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));`));
    }
    return { field, paste, frames };
  } finally {
    await app.stop();
  }
}

// While the Analytics monitor waits on an object store that has stopped answering, back on the
// Definition workspace: the gaps between the frames the page draws over a second, and round trips of a
// small command through the bridge, timed inside the page.
async function stalledStoreFigures() {
  const s3 = silencedS3();
  const app = await start({ env: { S3_ENDPOINT: await s3.listen() } });
  const waitFor = async (check) => {
    while (!(await check())) await pause(100);
  };
  const clickText = (text) => app.execute(`Array.from(document.querySelectorAll("button")).find((b) => b.textContent.trim() === arguments[0])?.click();`, [text]);
  try {
    s3.state.silent = true;
    await clickText("Analytics");
    await waitFor(() => app.execute(`return document.querySelector(".analytics-workspace select")?.value === "@varirev/economic-intent@1.0.0";`));
    await clickText("Open monitor");
    await waitFor(() => s3.state.unanswered > 0);
    await clickText("Definition");
    await pause(500);
    const frames = await app.executeAsync(`const done = arguments[0];
      const gaps = [];
      let last = performance.now();
      const until = last + 1000;
      const frame = (now) => {
        gaps.push(now - last);
        last = now;
        if (now < until) requestAnimationFrame(frame); else done(gaps);
      };
      requestAnimationFrame(frame);`);
    const trips = await app.executeAsync(`const done = arguments[0];
      (async () => {
        const times = [];
        for (let i = 0; i < 50; i++) {
          const started = performance.now();
          await window.__veldric__.invoke("canonical_hash", { document: { i } });
          times.push(performance.now() - started);
        }
        return times;
      })().then(done);`);
    return { frames, trips };
  } finally {
    await app.stop();
    await s3.close();
  }
}

const longPaste = await longPasteFigures();
const stalled = await stalledStoreFigures();

const figure = (kind, key) => samples[kind].map((s) => s[key]);
const nav = { program: median(figure("program", "navigation")), floor: median(figure("floor", "navigation")) };
const paint = { program: median(figure("program", "paint")), floor: median(figure("floor", "paint")) };
const library = median(figure("program", "library"));
const pss = { program: median(figure("program", "pss")), floor: median(figure("floor", "pss")) };
const script = await firstLoadScript();

console.log(`from each process's start, medians over ${rounds} interleaved rounds:`);
console.log(`  navigation start: program ${ms(nav.program)} ${list(figure("program", "navigation"))}, floor ${ms(nav.floor)} ${list(figure("floor", "navigation"))}, ratio ${(nav.program / nav.floor).toFixed(2)}`);
console.log(`  first contentful paint: program ${ms(paint.program)} ${list(figure("program", "paint"))}, floor ${ms(paint.floor)} ${list(figure("floor", "paint"))}, ratio ${(paint.program / paint.floor).toFixed(2)} (target <= 1.50)`);
console.log(`  the Library shown: ${ms(library)} ${list(figure("program", "library"))}, ${(library / paint.floor).toFixed(2)} x the floor's first paint (target <= 2.00)`);
console.log(`PSS with the web and network processes, ${settleMs / 1000} s after start: program ${mib(pss.program)} ${list(figure("program", "pss"), mib)}, floor ${mib(pss.floor)} ${list(figure("floor", "pss"), mib)}, ratio ${(pss.program / pss.floor).toFixed(2)} (target <= 1.30)`);
console.log(`PSS with a 60-form draft open: program ${mib(withDraft)}, ${(withDraft / pss.floor).toFixed(2)} x the floor's`);
console.log(`first-load script: ${script.bytes.toLocaleString("en")} bytes in ${script.files} file(s), of ${script.chunks} script chunks (target <= 900 KB)`);
console.log(`bridge round trip of canonical_hash: median ${roundTrip.median.toFixed(3)} ms, p90 ${roundTrip.p90.toFixed(3)} ms over ${calls} calls in batches of 20 (target <= 2 ms median)`);
for (const { forms, runs } of large) {
  const shown = runs.map((r) => r.shownMs);
  const filled = runs.map((r) => r.filledMs);
  const gaps = runs.map((r) => r.gapMs);
  console.log(`opening a saved draft of ${forms} forms and ${forms} fields by a click in the Library: shown after ${ms(median(shown))} ${list(shown)}, every form on the canvas after ${ms(median(filled))} ${list(filled)}, longest frame gap ${ms(median(gaps))} ${list(gaps)} (target: shown <= 500 ms, gap <= 200 ms at 1,000)`);
}
console.log(`pasting 1 MB into a form's name: ${ms(longPaste.paste)} to the next frame, a text field beside it given the same text ${ms(longPaste.field)}, ratio ${(longPaste.paste / longPaste.field).toFixed(2)} (target: at most 500 ms more than the field); the next frames after ${list(longPaste.frames)} ms (target < 200 ms)`);
console.log(`while the monitor waits on a silent object store: frame gaps median ${ms(median(stalled.frames))}, longest ${ms(Math.max(...stalled.frames))} over 1 s; bridge round trips median ${median(stalled.trips).toFixed(1)} ms, longest ${ms(Math.max(...stalled.trips))} of ${stalled.trips.length} (target: medians under 100 ms)`);
