// Figures of the real program under Xvfb against the floor of its stack (a bare WebKitGTK window
// loading a tiny page, bench/floor_window) in two forms, WebKit's stock one and one drawing without
// composited layers as the program does, all started in turn over several rounds, each driven by
// WebKitWebDriver and timed from its own process start (/proc/PID/stat): navigation start, first
// contentful paint and, for the program, the Library shown; the proportional memory (PSS) of each
// with its web and network processes; the first-load script; the bridge round trip; opening a
// large saved draft from the Library by a click, with the longest gap between frames; the gestures
// on it (select, drag, a title typed in the Inspector, connect, Delete and Ctrl+Z, a role chosen by
// its chip, pan, zoom, Fit, Source and back, Auto layout and its undo) until the page settles, then
// Validate, Save draft and Save local, each beside the floor of its own work on the saved document
// (bench/floor_commands: reading, canonical writing and hashing, and a durable write); Auto layout of a
// 200-form draft, run in turn, with its longest frame gap; and the Analytics monitor of a 1,000-form
// package while it refreshes itself.
//
//   TV_BUILD_DIR=build-bench node ui/e2e/window-bench.mjs

import { spawnSync } from "node:child_process";
import fs from "node:fs/promises";
import path from "node:path";

import { buildDir, programPath, repoRoot, start as startWindow } from "./harness.mjs";
import { button, dragFrom, KEY_CONTROL, KEY_DELETE, KEY_ESCAPE, pressKeys } from "./page.mjs";
import { processesBelow } from "./processes.mjs";
import { silencedS3 } from "./silent-s3.mjs";

const rounds = Number(process.env.TV_BENCH_ROUNDS ?? 7);
const floorPath = process.env.TV_FLOOR_WINDOW ?? path.join(buildDir, "bench/floor_window");
const floorCommandsPath = path.join(buildDir, "bench/floor_commands");
const clockTicks = 100; // USER_HZ, as /proc/PID/stat counts it on Linux
const settleMs = 2000; // after the page shows, before memory is read
const calls = 500;

// The process running `binary` below the driver. The kernel names a process's file by its real
// path, so a checkout reached through a symbolic link is resolved first.
async function processOf(driverPid, binary) {
  const real = await fs.realpath(binary);
  for (const pid of await processesBelow(driverPid)) {
    if ((await fs.readlink(`/proc/${pid}/exe`).catch(() => "")) === real) return pid;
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
  for (const child of await processesBelow(pid)) total += await pssKiB(child).catch(() => 0);
  return total;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long the page waits for a gesture to show its result, and the driver for a script: a gesture
// that never shows it is reported as such, which a script cut off by the driver could not be.
const gestureLimitMs = 60000;
const scriptLimitMs = 2 * gestureLimitMs;

// The program (or floor) started as the tests start it, with room for the gestures' waits.
async function start(options) {
  const app = await startWindow(options);
  try {
    await app.client.setTimeouts({ script: scriptLimitMs, implicit: 0 });
  } catch (error) {
    await app.stop();
    throw error;
  }
  return app;
}

// Epoch times of the page's navigation start, first contentful paint and (when named) a mark.
function pageTimes(app, mark) {
  return app.executeAsync(`
    const [mark, done] = arguments;
    const look = () => {
      const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
      const marked = mark ? performance.getEntriesByName(mark, "mark")[0] : null;
      if (!paint || (mark && !marked)) return setTimeout(look, 10);
      const at = (ms) => performance.timeOrigin + ms;
      // Where the page's time goes: the HTML and the entry script fetched and run (a module script
      // runs before DOMContentLoaded), then the first render until the first paint. The web view
      // keeps no navigation entry and no timing of the app's own files, only the older timing record.
      const phases = { scriptRun: performance.timing.domContentLoadedEventStart || null };
      done({ navigation: at(0), paint: at(paint.startTime), mark: marked ? at(marked.startTime) : null, phases });
    };
    look();`, [mark]);
}

// What is started for each kind of sample: the program, or the floor with WebKit's stock policy or
// with the program's (no composited layers).
const starts = {
  program: { program: programPath },
  floor: { program: floorPath, bridge: false },
  "floor-same": { program: floorPath, bridge: false, env: { FLOOR_HARDWARE_ACCELERATION: "never" } },
};
// TV_BENCH_EARLIER names an earlier build of the program, started in the same rounds, to tell a
// change from the machine's moods.
if (process.env.TV_BENCH_EARLIER) starts.earlier = { program: process.env.TV_BENCH_EARLIER };
const kinds = Object.keys(starts);

async function measureStart(kind) {
  const program = starts[kind].program;
  const app = await start(starts[kind]);
  try {
    const pid = await processOf(app.driver.pid, program);
    const origin = await startedAt(pid);
    const times = await pageTimes(app, starts[kind].bridge === false ? null : "library-shown");
    await pause(settleMs);
    const figures = {
      navigation: times.navigation - origin,
      paint: times.paint - origin,
      library: times.mark === null ? null : times.mark - origin,
      ...Object.fromEntries(Object.entries(times.phases).map(([name, at]) => [name, at === null ? null : at - origin])),
      pss: await treePss(pid),
    };
    return { app, pid, figures };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

const benchPackageId = (forms) => `@bench/forms-${forms}@1.0.0`;

// A document of `forms` forms in rows of up to 20 (two rows at least), each form joined to the
// next, one new field each.
function generatedDocument(forms) {
  const fields = [];
  const steps = [];
  const positions = {};
  const columns = Math.min(20, Math.ceil(forms / 2));
  for (let i = 0; i < forms; i++) {
    const fieldId = `field-${i}`;
    fields.push({ fieldId, label: `Field ${i}`, uses: "@varirev/multiline-text@1.0.0" });
    steps.push({ op: "collect-fields", id: `form-${i}`, label: `Form ${i}`, role: "Starter", fields: [fieldId] });
    positions[`form-${i}`] = { x: 80 + (i % columns) * 300, y: 80 + Math.floor(i / columns) * 220 };
  }
  const edges = steps.slice(1).map((step, i) => ({ from: steps[i].id, to: step.id, kind: "always" }));
  return {
    id: benchPackageId(forms),
    label: `Bench ${forms} forms`,
    fields,
    flowGuides: [{ id: "main", label: "Main", roles: ["Starter"], steps, edges, layout: { steps: positions, fields: {} } }],
  };
}

// That document saved as a draft through the bridge.
async function saveGeneratedDraft(app, forms) {
  const document = generatedDocument(forms);
  const saved = await app.invoke("save_draft", { draftId: null, packageId: document.id, document });
  return saved.draftId;
}

// Reopens the page so that the Library lists the saved drafts (unless `reload` is false: the canvas
// shown is then taken down as the draft opens anew), then opens the draft by clicking its Library
// item; answers the time until the canvas of that document has drawn the forms of its first view and
// a frame was drawn after, the time until it holds every form and a frame was drawn after, and the
// longest gap between two frames until then.
async function openByClick(app, title, packageId, { reload = true } = {}) {
  if (reload) {
    await app.client.refresh();
    await app.waitForBridge();
  }
  return app.executeAsync(`
    const [title, packageId, done] = arguments;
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
        const marked = (name) => performance.getEntriesByName(name, "mark").some((m) => m.startTime > started && m.detail?.documentId === packageId);
        // A guide drawn in one step is shown when it is filled.
        if (shown === null && (marked("canvas-shown") || marked("canvas-filled"))) shown = now;
        if (shown !== null && marked("canvas-filled")) filled = now;
        requestAnimationFrame(frame);
      };
      const started = performance.now();
      item.click();
      requestAnimationFrame(frame);
    };
    whenListed();`, [title, packageId]);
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

// Gestures on the open draft, timed on the page from the event that starts each to the moment the
// page settles: the condition of the gesture holds and no frame gap over `quietGapMs` follows for
// `quietMs`. The longest frame gap is taken from the gesture's first event to that moment.
const quietGapMs = 50;
const quietMs = 500;

const mouse = (actions) => [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }];
const to = (x, y, duration = 0) => ({ type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y), duration });

// Starts recording frames and the first mousedown, mouseup, keydown and wheel from now on, and notes the
// first frame after the event named `from` in which `ready` (a script expression) holds. With
// `countCells`, it also notes the last frame in which the number of cells drawn changed: a view that
// moved is shown only once the cells that came into it are drawn, which the graph library does over
// several frames.
function watchGesture(app, ready, from, countCells = false) {
  return app.execute(`
    const [from, countCells] = arguments;
    window.__benchWatch?.stop();
    const watch = { frames: [], events: {}, readyAt: null, drawnAt: null, cells: null, aborts: new AbortController() };
    watch.stop = () => watch.aborts.abort();
    window.__benchWatch = watch;
    for (const type of ["mousedown", "mouseup", "keydown", "wheel"])
      addEventListener(type, () => { watch.events[type] ??= performance.now(); }, { capture: true, signal: watch.aborts.signal });
    const ready = () => { try { return ${ready}; } catch { return false; } };
    const frame = (t) => {
      if (watch.aborts.signal.aborted) return;
      watch.frames.push(t);
      if (watch.readyAt === null && watch.events[from] !== undefined && t >= watch.events[from] && ready()) watch.readyAt = t;
      if (countCells) {
        const cells = document.querySelectorAll(".canvas-host g.x6-cell").length;
        if (watch.cells !== null && cells !== watch.cells) watch.drawnAt = t;
        watch.cells = cells;
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);`, [from, countCells]);
}

// Waits until the gesture watched is ready and the page quiet (and no cell newly drawn for as long);
// answers the times from the event named `from` (and the longest gap from the event named `gapFrom`),
// or null when it never got ready. Called right after the gesture's input, its driver's round trip
// waits for the window's thread: the time until it ran is how long the gesture held the thread, which
// no frame gap shows when the work ends before the next frame.
function settled(app, from, gapFrom = from) {
  return app.executeAsync(`
    const [from, gapFrom, quietGapMs, quietMs, gestureLimitMs, done] = arguments;
    // This script runs once the window's thread is free: the gesture's own work held it until now.
    const freeAt = performance.now();
    const watch = window.__benchWatch;
    const deadline = performance.now() + gestureLimitMs;
    const look = () => {
      const { readyAt, frames } = watch;
      if (readyAt !== null) {
        const after = frames.filter((t) => t >= watch.events[gapFrom]);
        let lastLongEnd = Math.max(readyAt, watch.drawnAt ?? readyAt);
        let gap = 0;
        for (let i = 1; i < after.length; i++) {
          const d = after[i] - after[i - 1];
          gap = Math.max(gap, d);
          if (d > quietGapMs) lastLongEnd = Math.max(lastLongEnd, after[i]);
        }
        if (performance.now() - lastLongEnd >= quietMs || performance.now() > deadline) {
          watch.stop();
          const t0 = watch.events[from];
          const drawnMs = watch.cells === null ? null : Math.max(readyAt, watch.drawnAt ?? readyAt) - t0;
          return done({ readyMs: readyAt - t0, settledMs: lastLongEnd - t0, gapMs: gap, drawnMs, heldMs: freeAt - t0 });
        }
      } else if (performance.now() > deadline) {
        watch.stop();
        return done(null);
      }
      setTimeout(look, 20);
    };
    look();`, [from, gapFrom, quietGapMs, quietMs, gestureLimitMs]);
}

// The forms whose title bands show in the canvas's view, with their titles and the middles of the
// bands' shown parts.
function visibleForms(app) {
  return app.execute(`
    const host = document.querySelector(".canvas-host").getBoundingClientRect();
    return Array.from(document.querySelectorAll(".canvas-host g.x6-node[data-shape=rect]")).map((g) => {
      const r = g.querySelector("rect").getBoundingClientRect();
      const left = Math.max(r.x, host.x + 10);
      const right = Math.min(r.right, host.right - 10);
      return { title: g.textContent.replace(/\\s/g, " "), x: (left + right) / 2, y: r.y + 12, shown: right - left };
    }).filter((f) => f.title.startsWith("Form ") && f.shown >= 120 && f.y > host.y + 10 && f.y < host.bottom - 80);`);
}

// The canvas draws its titles with no-break spaces; texts are compared with plain ones.
const inspectorTitleIs = (title) => `document.querySelector(".inspector-form-title")?.textContent.replace(/\\s/g, " ") === ${JSON.stringify(title)}`;
const canvasTitleIs = (title) =>
  `Array.from(document.querySelectorAll(".canvas-host g.x6-node[data-shape=rect]")).some((g) => g.textContent.replace(/\\s/g, " ") === ${JSON.stringify(title)})`;

// A click on a toolbar's label, which does nothing: what the driver's own round trips add to a
// gesture's hold of the window's thread.
async function idleClick(app) {
  const label = await app.find(".toolbar-label");
  await watchGesture(app, "true", "mousedown");
  await app.click(label);
  return settled(app, "mousedown");
}

async function clickForm(app, form) {
  await watchGesture(app, inspectorTitleIs(form.title), "mousedown");
  await app.actions(mouse([to(form.x, form.y), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]));
  return settled(app, "mousedown");
}

// Drags a form by its title band `by` pixels to the right (and a little down), and lets go.
async function dragForm(app, form, by) {
  await watchGesture(app, "true", "mouseup");
  // Hovered first, as a hand would; one sequence, since the driver starts each at the page's corner.
  await app.actions(mouse([
    to(form.x, form.y), { type: "pause", duration: 200 }, { type: "pointerDown", button: 0 }, to(form.x + by / 3, form.y + by / 12, 150), to(form.x + by, form.y + by / 4, 150),
    { type: "pause", duration: 100 }, { type: "pointerUp", button: 0 },
  ]));
  return settled(app, "mouseup", "mousedown");
}

// The role chips in view, each with its middle and the role it shows.
function roleChipsInView(app) {
  return app.execute(`
    const host = document.querySelector(".canvas-host").getBoundingClientRect();
    return Array.from(document.querySelectorAll(".canvas-host g.x6-node[data-shape=role-chip] rect")).flatMap((r) => {
      const box = r.getBoundingClientRect();
      const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      const inView = middle.x > host.x + 20 && middle.x < host.right - 20 && middle.y > host.y + 20 && middle.y < host.bottom - 80;
      return inView ? [{ ...middle, role: r.getAttribute("data-role") }] : [];
    });`);
}

// A click on a role chip chooses its role, which every form of the draft has; ready once the
// Inspector shows the role. Escape then closes the chip's editor.
async function chooseRole(app, chip) {
  await watchGesture(app, inspectorTitleIs(`Role · ${chip.role}`), "mousedown");
  await app.actions(mouse([to(chip.x, chip.y), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]));
  const run = await settled(app, "mousedown");
  await pressKeys(app, [KEY_ESCAPE]);
  return run;
}

// Types one letter at the end of the selected form's Name in the Inspector; ready once the canvas
// draws the new title.
async function typeTitle(app, form, letter) {
  const input = await app.find(".inspector-form-title + label input");
  await app.click(input);
  await pause(300);
  await watchGesture(app, canvasTitleIs(form.title + letter), "keydown");
  await app.type(input, letter);
  return settled(app, "keydown");
}

// Pairs of forms in view not yet joined (the draft joins each form to the next, so their numbers lie
// at least two apart), each with the middle of the first one's rightmost port and of the second
// one's body, each where a press lands on that form and not on another drawn over it (a dragged one,
// say) or on an edge.
// A form's cell id is the load's prefix and its id alone; its decorations' ids end in it.
function unjoinedPairsInView(app) {
  return app.execute(`
    const host = document.querySelector(".canvas-host").getBoundingClientRect();
    const inView = (p) => p.x > host.x + 20 && p.x < host.right - 20 && p.y > host.y + 20 && p.y < host.bottom - 80;
    const forms = Array.from(document.querySelectorAll(".canvas-host g.x6-node[data-shape=rect]")).flatMap((g) => {
      const number = /^g[^:]*:form-(\\d+)$/.exec(g.getAttribute("data-cell-id"))?.[1];
      const middle = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
      const open = (p) => inView(p) && document.elementFromPoint(p.x, p.y)?.closest("g.x6-node[data-shape=rect]") === g;
      const r = g.querySelector("rect").getBoundingClientRect();
      const spots = [[0.5, 0.5], [0.25, 0.5], [0.75, 0.5], [0.5, 0.25], [0.25, 0.25], [0.75, 0.25], [0.5, 0.8]];
      const body = spots.map(([fx, fy]) => ({ x: r.x + r.width * fx, y: r.y + r.height * fy })).find(open);
      const port = Array.from(g.querySelectorAll(".x6-port-body")).map((p) => middle(p.getBoundingClientRect())).filter(open).sort((a, b) => b.x - a.x)[0];
      return number !== undefined && port && body ? [{ number: Number(number), port, body }] : [];
    });
    return forms.flatMap((a) => forms.filter((b) => Math.abs(b.number - a.number) >= 2).map((b) => ({ source: a.number, target: b.number, from: a.port, to: b.body })));`);
}

/**
 * Up to `count` of the pairs, from as many forms as there are, each onto a form of its own: a form
 * joined from a third one keeps the amounts its second arrival gave it, which the guide rules then
 * refuse, so that Save local after the connects would not save.
 */
function fromDistinctForms(pairs, count) {
  const onto = pairs.filter((pair, i) => pairs.findIndex((other) => other.target === pair.target) === i);
  const firsts = onto.filter((pair, i) => onto.findIndex((other) => other.source === pair.source) === i);
  return [...firsts, ...onto.filter((pair) => !firsts.includes(pair))].slice(0, count);
}

const edgesDrawn = (app) => app.execute(`return document.querySelectorAll(".canvas-host g.x6-edge").length;`);

// Draws an edge from a form's port onto another form, as the tests drag one.
async function connectForms(app, pair) {
  const before = await edgesDrawn(app);
  await watchGesture(app, "true", "mouseup");
  await dragFrom(app, pair.from, pair.to);
  const run = await settled(app, "mouseup", "mousedown");
  if ((await edgesDrawn(app)) !== before + 1) throw new Error("the drag from a port drew no edge");
  return run;
}

// Delete removes the selected form, and Ctrl+Z brings it back; each ready once the canvas shows it.
async function pressKeysUntil(app, keys, ready) {
  await watchGesture(app, ready, "keydown");
  await pressKeys(app, keys);
  return settled(app, "keydown");
}

// The view's scale and translation, as the canvas draws them.
const viewMatrix = `(document.querySelector(".canvas-host .x6-graph-svg-viewport").transform.baseVal.consolidate()?.matrix ?? new DOMMatrix())`;
const viewNow = (app) => app.execute(`const m = ${viewMatrix}; return { scale: m.a, x: m.e, y: m.f };`);

// The point nearest to the canvas's middle moved by `offset` where a press lands on the blank canvas:
// no cell, selection frame or overlay there.
function blankPoint(app, offset) {
  return app.execute(`
    const [offset] = arguments;
    const host = document.querySelector(".canvas-host");
    const r = host.getBoundingClientRect();
    const blank = (x, y) => {
      const hit = document.elementFromPoint(x, y);
      return hit !== null && host.contains(hit) && !hit.closest(".x6-cell, .x6-widget-selection");
    };
    const cx = r.x + r.width / 2 + offset.x;
    const cy = r.y + r.height / 2 + offset.y;
    for (let d = 0; d < Math.max(r.width, r.height); d += 8) {
      for (let a = 0; a < 24; a++) {
        const x = Math.round(cx + d * Math.cos((a * Math.PI) / 12));
        const y = Math.round(cy + d * Math.sin((a * Math.PI) / 12));
        if (x > r.x + 20 && x < r.right - 20 && y > r.y + 20 && y < r.bottom - 20 && blank(x, y)) return { x, y };
      }
    }
    return null;`, [offset]);
}

// Presses the blank canvas and drags the view by (dx, dy) pixels, as a hand pans; ready once the
// view stands where the pointer left it and every cell that came into it is drawn.
async function panView(app, dx, dy) {
  const at = await blankPoint(app, { x: -dx / 2, y: -dy / 2 });
  if (!at) throw new Error("no blank canvas in view to press on");
  const before = await viewNow(app);
  const ready = `(() => { const m = ${viewMatrix}; return Math.abs(m.e - ${before.x + dx}) < 1 && Math.abs(m.f - ${before.y + dy}) < 1; })()`;
  await watchGesture(app, ready, "mouseup", true);
  await app.actions(mouse([
    to(at.x, at.y), { type: "pause", duration: 200 }, { type: "pointerDown", button: 0 }, to(at.x + dx / 3, at.y + dy / 3, 150), to(at.x + dx, at.y + dy, 250),
    { type: "pause", duration: 100 }, { type: "pointerUp", button: 0 },
  ]));
  const run = await settled(app, "mouseup", "mousedown");
  if (run && Math.abs((await viewNow(app)).x - before.x - dx) >= 1) throw new Error("the pan left the view where it was");
  return run;
}

const zoomLabel = `document.querySelector(".canvas-zoom-controls__label").textContent`;
// Ready once the zoom label shows another percentage, the view is drawn at it, and every cell that
// came into the view is drawn.
const zoomChangedFrom = (label) =>
  `(() => { const label = ${zoomLabel}; return label !== ${JSON.stringify(label)} && Math.abs(${viewMatrix}.a * 100 - parseFloat(label)) < 1; })()`;

// Presses a button of the zoom toolbar, named by its title.
async function pressZoomControl(app, title) {
  const label = await app.execute(`return ${zoomLabel};`);
  const button = await app.find(`.canvas-zoom-controls button[title="${title}"]`);
  await watchGesture(app, zoomChangedFrom(label), "mousedown", true);
  await app.click(button);
  return settled(app, "mousedown");
}

// One notch of the wheel over the canvas's middle with Ctrl held; up zooms in. The driver sends no
// modifier with a wheel, so the page is given the wheel event a hand makes.
async function wheelZoom(app, up) {
  const label = await app.execute(`return ${zoomLabel};`);
  await watchGesture(app, zoomChangedFrom(label), "wheel", true);
  await app.execute(`
    const [up] = arguments;
    const r = document.querySelector(".canvas-host").getBoundingClientRect();
    const [clientX, clientY] = [r.x + r.width / 2, r.y + r.height / 2];
    document.elementFromPoint(clientX, clientY).dispatchEvent(
      new WheelEvent("wheel", { bubbles: true, cancelable: true, ctrlKey: true, clientX, clientY, deltaY: up ? -100 : 100 }));`, [up]);
  return settled(app, "wheel");
}

// A click on the toolbar's button named `name`, timed until `ready` holds and the page is quiet.
async function pressButton(app, name, ready, countCells = false) {
  const found = await button(app, name);
  await watchGesture(app, ready, "mousedown", countCells);
  await app.click(found);
  return settled(app, "mousedown");
}

const canvasFilledSince = (event, packageId) =>
  `performance.getEntriesByName("canvas-filled", "mark").some((m) => m.startTime > window.__benchWatch.events.${event} && m.detail?.documentId === ${JSON.stringify(packageId)})`;
const canvasFilledSincePress = (packageId) => canvasFilledSince("mousedown", packageId);

// The canvas kept behind the Source view is on the screen again, with the view a new canvas starts
// with, and every cell that came into that view drawn.
const canvasBackInView = `document.querySelector(".canvas-host")?.getClientRects().length > 0 && document.querySelector(".canvas-zoom-controls__label")?.textContent === "140%"`;

// The toolbar's commands that send the document, pressed in this order again and again: each then
// puts another text on the status line, which shows that its answer came.
const sendingCommands = [["validate", "Validate", "Valid"], ["saveDraft", "Save draft", "Saved draft"], ["saveLocal", "Save local", "Saved local package"]];
const statusText = `(document.querySelector(".status-line")?.textContent ?? "")`;

// A press on a sending command, until the status line shows its answer; with that answer.
async function pressSending(app, name) {
  const before = await app.execute(`return ${statusText};`);
  const run = await pressButton(app, name, `${statusText} !== ${JSON.stringify(before)}`);
  return run && { ...run, answer: await app.execute(`return ${statusText};`) };
}

const autoLayout = (app, packageId) =>
  pressButton(app, "Auto layout", `document.querySelector(".status-line")?.textContent === "Auto-laid out FormBoxes" && ${canvasFilledSincePress(packageId)}`);

// Each gesture three times (Auto layout once) on the draft that was opened last, its view as the
// load left it: a click selects one of two forms in view in turn, which is then dragged there and
// back and renamed. Then up to three pairs of forms in view are joined by an edge each, and a form is
// deleted by the key and brought back by Ctrl+Z, three times. Then a click on a role chip chooses the
// role, and one on a form the form again, three times. Then the view moves: panned right,
// down, left and up; zoomed in and out by the toolbar's buttons, then by the wheel, three steps each
// way; fitted to the screen, which at a large draft puts every form in view; and reset to the first
// zoom. Then the Source view is shown and the canvas again, twice (the canvas was kept: back with a
// new canvas's view). Last, Auto layout, and Ctrl+Z.
async function gestureFigures(app, packageId) {
  await pause(1000);
  const forms = (await visibleForms(app)).slice(0, 2);
  if (forms.length < 2) throw new Error(`only ${forms.length} form(s) in view`);
  const figures = { select: [], drag: [], title: [], connect: [], remove: [], undo: [], role: [], roleOff: [], pan: [], zoomIn: [], zoomOut: [], wheelIn: [], wheelOut: [], fit: [], reset: [], source: [], canvas: [], layout: [], layoutUndo: [], idle: [], validate: [], saveDraft: [], saveLocal: [] };
  for (let i = 0; i < 3; i++) {
    const form = forms[i % 2];
    const now = async () => (await visibleForms(app)).find((f) => f.title === form.title) ?? form;
    figures.select.push(await clickForm(app, await now()));
    const before = await now();
    figures.drag.push(await dragForm(app, before, i % 2 === 0 ? 120 : -120));
    if ((await now()).x === before.x) throw new Error(`the drag left ${form.title} where it was`);
    figures.title.push(await typeTitle(app, form, "x"));
    form.title += "x";
  }
  const pairs = fromDistinctForms(await unjoinedPairsInView(app), 3);
  if (pairs.length === 0) throw new Error("no two unjoined forms in view");
  for (const pair of pairs) figures.connect.push(await connectForms(app, pair));
  // Not one of the two forms dragged above, which may now lie on each other.
  const undragged = async () => {
    const found = (await visibleForms(app)).filter((f) => !forms.some((dragged) => dragged.title === f.title));
    if (found.length === 0) throw new Error("no undragged form in view");
    return found;
  };
  for (let i = 0; i < 3; i++) {
    const some = await undragged();
    const form = some[i % some.length];
    await clickForm(app, form);
    figures.remove.push(await pressKeysUntil(app, [KEY_DELETE], `!${canvasTitleIs(form.title)}`));
    figures.undo.push(await pressKeysUntil(app, [KEY_CONTROL + "z"], canvasTitleIs(form.title)));
  }
  for (let i = 0; i < 3; i++) {
    const chips = await roleChipsInView(app);
    if (chips.length === 0) throw new Error("no role chip in view");
    figures.role.push(await chooseRole(app, chips[i % chips.length]));
    figures.roleOff.push(await clickForm(app, (await undragged())[0]));
  }
  for (const [dx, dy] of [[320, 0], [0, 240], [-320, 0], [0, -240]]) figures.pan.push(await panView(app, dx, dy));
  for (let i = 0; i < 3; i++) figures.zoomIn.push(await pressZoomControl(app, "Zoom in"));
  for (let i = 0; i < 3; i++) figures.zoomOut.push(await pressZoomControl(app, "Zoom out"));
  for (let i = 0; i < 3; i++) figures.wheelOut.push(await wheelZoom(app, false));
  for (let i = 0; i < 3; i++) figures.wheelIn.push(await wheelZoom(app, true));
  figures.fit.push(await pressZoomControl(app, "Fit to screen"));
  figures.reset.push(await pressZoomControl(app, "Reset zoom"));
  for (let i = 0; i < 2; i++) {
    figures.source.push(await pressButton(app, "Source", `document.querySelector(".source-view pre") !== null`));
    figures.canvas.push(await pressButton(app, "Canvas", canvasBackInView, true));
  }
  figures.layout.push(await autoLayout(app, packageId));
  figures.layoutUndo.push(await pressKeysUntil(app, [KEY_CONTROL + "z"], canvasFilledSince("keydown", packageId)));
  // Last, as Save local takes a new version once the first is saved, which renames the document.
  for (let i = 0; i < 3; i++) figures.idle.push(await idleClick(app));
  for (let i = 0; i < 3; i++) {
    for (const [key, name] of sendingCommands) figures[key].push(await pressSending(app, name));
  }
  figures.floor = commandFloor(await savedDraftDocument(app));
  return figures;
}

function printGestureFigures(forms, figures) {
  const line = (name, runs) => {
    const done = runs.filter((r) => r !== null);
    const ready = done.map((r) => r.readyMs);
    const calm = done.map((r) => r.settledMs);
    const gaps = done.map((r) => r.gapMs);
    const drawn = done.map((r) => r.drawnMs).filter((d) => d !== null);
    const held = done.map((r) => r.heldMs);
    if (done.length === 0) return `  ${name}: never shown`;
    const cells = drawn.length > 0 ? `, every cell in view drawn after ${ms(median(drawn))} ${list(drawn)}` : "";
    return `  ${name}: window's thread held ${ms(median(held))} ${list(held)}, shown after ${ms(median(ready))} ${list(ready)}${cells}, settled after ${ms(median(calm))} ${list(calm)}, longest frame gap ${ms(median(gaps))} ${list(gaps)}${done.length < runs.length ? `, ${runs.length - done.length} never shown` : ""}`;
  };
  console.log(`gestures on the draft of ${forms} forms (shown: the page shows the result; settled: then no frame gap over ${quietGapMs} ms for ${quietMs} ms):`);
  console.log(line("select a form by a click (from the press)", figures.select));
  console.log(line("drag a form (from the release; the gap from the press)", figures.drag));
  console.log(line("type a letter of the form's name in the Inspector (until the canvas shows it)", figures.title));
  console.log(line("connect two forms by a drag from a port (from the release; the gap from the press)", figures.connect));
  console.log(line("Delete the selected form (from the key)", figures.remove));
  console.log(line("and Ctrl+Z (from the key)", figures.undo));
  console.log(line("choose the role all forms have by a click on its chip (from the press)", figures.role));
  console.log(line("and a form again by a click (from the press)", figures.roleOff));
  console.log(line("pan the view by a drag on the blank canvas (from the release; the gap from the press)", figures.pan));
  console.log(line("Zoom in by the toolbar (from the press)", figures.zoomIn));
  console.log(line("Zoom out by the toolbar (from the press)", figures.zoomOut));
  console.log(line("zoom out by a notch of the wheel with Ctrl", figures.wheelOut));
  console.log(line("zoom in by a notch of the wheel with Ctrl", figures.wheelIn));
  console.log(line("Fit to screen (from the press)", figures.fit));
  console.log(line("reset the zoom by its label, from the fitted view (from the press)", figures.reset));
  console.log(line("switch to Source (from the press)", figures.source));
  console.log(line("and back to Canvas (from the press, until every cell in its view is drawn)", figures.canvas));
  console.log(line("Auto layout (from the press, until every form is on the new canvas)", figures.layout));
  console.log(line("and Ctrl+Z (from the key, until every form is on the new canvas)", figures.layoutUndo));
  console.log(line("a click on a label that does nothing (the driver's own part of each hold)", figures.idle));
  printSendingFigures(figures);
}

// The document of the draft saved last, as the program wrote it.
async function savedDraftDocument(app) {
  const folder = path.join(app.dataRoot(), "drafts");
  const drafts = [];
  for (const name of await fs.readdir(folder)) {
    if (name.endsWith(".json")) drafts.push({ name, at: (await fs.stat(path.join(folder, name))).mtimeMs });
  }
  const newest = drafts.sort((a, b) => b.at - a.at)[0];
  return JSON.parse(await fs.readFile(path.join(folder, newest.name), "utf8")).document;
}

// What the floor program measures on the document: its own work, and that with a durable write.
function commandFloor(document) {
  const run = spawnSync(floorCommandsPath, { input: JSON.stringify(document), encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${floorCommandsPath} failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// Each sending command's hold of the window's thread against the floor of its own work, and what it
// answered (a command refused shows its error there).
function printSendingFigures(figures) {
  const { floor } = figures;
  console.log(`  the floor of the sending commands on the saved draft (${(floor.bytes / 1024).toFixed(0)} KB): reading, canonical writing and SHA-256 ${floor.workMs.toFixed(1)} ms; with a durable write ${floor.writeMs.toFixed(1)} ms`);
  for (const [key, name, expected] of sendingCommands) {
    const done = figures[key].filter((r) => r !== null);
    const floorMs = key === "validate" ? floor.workMs : floor.writeMs;
    const held = done.map((r) => r.heldMs);
    const shown = done.map((r) => r.readyMs);
    const answers = [...new Set(done.map((r) => r.answer.replace(/\s*\n\s*/g, " / ").slice(0, 400)))];
    const refused = done.some((r) => !r.answer.startsWith(expected)) ? " REFUSED" : "";
    const never = done.length < figures[key].length ? `, ${figures[key].length - done.length} never shown` : "";
    const figure = held.length > 0 ? `window's thread held ${ms(median(held))} ${list(held)} against its floor ${floorMs.toFixed(1)} ms, ratio ${ratio(median(held), floorMs)} (target <= 2.00); answer shown after ${ms(median(shown))} ${list(shown)}` : "never shown";
    console.log(`  ${name} (from the press): ${figure}${never}; answered${refused}: ${answers.map((a) => JSON.stringify(a)).join(", ")}`);
  }
}

// The gestures whose cost must not grow with the guide: on the largest draft against the smallest,
// the window's thread held and the result shown, each beside its figure on the smallest.
const comparedGestures = [
  ["drag a form", "drag"],
  ["choose a role by its chip", "role"],
  ["Fit", "fit"],
  ["Source view", "source"],
  ["back to Canvas from Source", "canvas"],
];

function printGestureGrowth(large) {
  const sized = large.filter((l) => l.gestures);
  if (sized.length < 2) return;
  const [small, big] = [sized[0], sized[sized.length - 1]];
  const of = (l, key, figure) => median(l.gestures[key].filter((r) => r !== null).map((r) => r[figure]));
  console.log(`gestures on ${big.forms} forms against ${small.forms} (medians; target: each <= 1.5 x and <= 100 ms):`);
  for (const [name, key] of comparedGestures) {
    const figures = ["heldMs", "readyMs"].map((figure) => {
      const [floor, now] = [of(small, key, figure), of(big, key, figure)];
      return `${ms(now)} against ${ms(floor)}, ratio ${ratio(now, floor)}`;
    });
    console.log(`  ${name}: thread held ${figures[0]}; shown ${figures[1]}`);
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// A figure of runs that never showed their result is none.
const ms = (value) => (Number.isFinite(value) ? `${Math.round(value)} ms` : "never shown");
const ratio = (a, b) => (Number.isFinite(a / b) ? (a / b).toFixed(2) : "none");
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const list = (values, unit = (v) => Math.round(v)) => `[${values.map(unit).join(", ")}]`;

// The parts to run, all by default: TV_BENCH_PARTS=start,open,gestures,layout,monitor,edges names some of them;
// and the sizes of the drafts, TV_BENCH_FORMS=10,1000 by default (the gestures of the largest are
// compared with those of the smallest).
const parts = new Set((process.env.TV_BENCH_PARTS ?? "start,open,gestures,layout,monitor,edges").split(","));
// How many times each draft is opened: TV_BENCH_OPENS, 3 by default.
const opens = Number(process.env.TV_BENCH_OPENS ?? 3);
const largeSizes = (process.env.TV_BENCH_FORMS ?? "10,1000").split(",").map(Number);

async function startFigures() {
  const samples = Object.fromEntries(kinds.map((kind) => [kind, []]));
  let withDraft;
  let roundTrip;
  for (let round = 0; round < rounds; round++) {
    // Each round starts the kinds in another order, so that none always comes first.
    const order = kinds.map((_, i) => kinds[(i + round) % kinds.length]);
    for (const kind of order) {
      const { app, pid, figures } = await measureStart(kind);
      try {
        samples[kind].push(figures);
        if (kind === "program" && round === rounds - 1) {
          roundTrip = await roundTripMs(app);
          await saveGeneratedDraft(app, 60);
          await openByClick(app, "Bench 60 forms", benchPackageId(60));
          await pause(settleMs);
          withDraft = await treePss(pid);
        }
      } finally {
        await app.stop();
      }
    }
  }
  return { samples, withDraft, roundTrip };
}

function printStartFigures({ samples, withDraft, roundTrip }) {
  const figure = (kind, key) => samples[kind].map((s) => s[key]);
  const med = (kind, key) => median(figure(kind, key));
  const floors = [["floor", "stock floor"], ["floor-same", "same-policy floor"]];
  // The program's figure, then each floor's with the program's ratio to it.
  const against = (key, unit, targets = {}) => {
    const program = med("program", key);
    const listed = (values) => list(values, unit === mib ? mib : undefined);
    const shown = floors.map(([kind, name]) => {
      const target = targets[kind] ? ` (target <= ${targets[kind].toFixed(2)})` : "";
      return `${name} ${unit(med(kind, key))} ${listed(figure(kind, key))}, ratio ${(program / med(kind, key)).toFixed(2)}${target}`;
    });
    return `program ${unit(program)} ${listed(figure("program", key))}; ${shown.join("; ")}`;
  };
  const library = med("program", "library");
  const floorPaints = floors.map(([kind, name]) => `${(library / med(kind, "paint")).toFixed(2)} x the ${name}'s first paint`);
  console.log(`from each process's start, medians over ${rounds} interleaved rounds (the floor with WebKit's stock hardware-acceleration policy, and with the program's, never):`);
  console.log(`  navigation start: ${against("navigation", ms)}`);
  const step = (from, to) => {
    const [a, b] = [med("program", from), med("program", to)];
    return a === null || b === null ? "not recorded" : ms(b - a);
  };
  console.log(`  the program's page: from navigation start to the HTML and the entry script fetched and run (DOMContentLoaded) ${step("navigation", "scriptRun")}, to the first paint (React's first render and frame) ${step("scriptRun", "paint")}, to the Library painted ${step("paint", "library")}; the same-policy floor's navigation start to its first paint ${ms(med("floor-same", "paint") - med("floor-same", "navigation"))}`);
  console.log(`  first contentful paint: ${against("paint", ms, { "floor-same": 1.3 })}`);
  console.log(`  the Library shown: ${ms(library)} ${list(figure("program", "library"))}, ${floorPaints.join(", ")} (target <= 1.60 x the same-policy floor's)`);
  console.log(`PSS with the web and network processes, ${settleMs / 1000} s after start: ${against("pss", mib, { "floor-same": 1.2 })}`);
  console.log(`PSS with a 60-form draft open: program ${mib(withDraft)}, ${floors.map(([kind, name]) => `${(withDraft / med(kind, "pss")).toFixed(2)} x the ${name}'s`).join(", ")}`);
  if (samples.earlier) {
    const earlier = (key, unit) => `${unit(med("earlier", key))}, ratio ${(med("program", key) / med("earlier", key)).toFixed(2)}`;
    console.log(`  the earlier build: first paint ${earlier("paint", ms)}; the Library shown ${earlier("library", ms)}; PSS ${earlier("pss", mib)}`);
  }
  console.log(`bridge round trip of canonical_hash: median ${roundTrip.median.toFixed(3)} ms, p90 ${roundTrip.p90.toFixed(3)} ms over ${calls} calls in batches of 20 (target <= 2 ms median)`);
}

// With TV_BENCH_EARLIER, the earlier build opens each draft too, by turns with the program.
async function largeDraftFigures() {
  const large = [];
  // With a registry token, so that no dialog asks for one over the canvas.
  const env = { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" };
  const app = await start({ env });
  const earlier = starts.earlier ? await start({ env, program: starts.earlier.program }) : null;
  try {
    for (const forms of largeSizes) {
      const runs = [];
      const earlierRuns = [];
      await saveGeneratedDraft(app, forms);
      if (earlier) await saveGeneratedDraft(earlier, forms);
      for (let i = 0; i < opens; i++) {
        runs.push(await openByClick(app, `Bench ${forms} forms`, benchPackageId(forms)));
        if (earlier) earlierRuns.push(await openByClick(earlier, `Bench ${forms} forms`, benchPackageId(forms)));
      }
      const again = [];
      for (let i = 0; i < opens; i++) again.push(await openByClick(app, `Bench ${forms} forms`, benchPackageId(forms), { reload: false }));
      const gestures = parts.has("gestures") ? await gestureFigures(app, benchPackageId(forms)) : null;
      large.push({ forms, runs, earlierRuns, again, gestures });
    }
  } finally {
    await app.stop();
    await earlier?.stop();
  }
  return large;
}

function printLargeDraftFigures(large) {
  for (const { forms, runs, earlierRuns, again, gestures } of large) {
    const shown = runs.map((r) => r.shownMs);
    const filled = runs.map((r) => r.filledMs);
    const gaps = runs.map((r) => r.gapMs);
    console.log(`opening a saved draft of ${forms} forms and ${forms} fields by a click in the Library: shown after ${ms(median(shown))} ${list(shown)}, every form on the canvas after ${ms(median(filled))} ${list(filled)}, longest frame gap ${ms(median(gaps))} ${list(gaps)} (target at 1,000: shown <= 300 ms, every form <= 1.0 s, gap <= 100 ms)`);
    const [againFilled, againGaps] = [again.map((r) => r.filledMs), again.map((r) => r.gapMs)];
    console.log(`  opened again while it is shown: every form after ${ms(median(againFilled))} ${list(againFilled)}, longest frame gap ${ms(median(againGaps))} ${list(againGaps)}`);
    if (earlierRuns.length > 0) {
      const before = (key) => median(earlierRuns.map((r) => r[key]));
      console.log(`  the earlier build, by turns: shown after ${ms(before("shownMs"))}, every form after ${ms(before("filledMs"))} ${list(earlierRuns.map((r) => r.filledMs))} (ratio ${(median(filled) / before("filledMs")).toFixed(2)}), longest frame gap ${ms(before("gapMs"))}`);
    }
    if (gestures) printGestureFigures(forms, gestures);
  }
}

// Auto layout of a saved draft of 200 forms, run several times in one window: the first starts the
// layout engine, the others find it running.
const layoutForms = 200;
const layoutRuns = 5;

async function autoLayoutFigures() {
  const app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" } });
  try {
    await saveGeneratedDraft(app, layoutForms);
    await openByClick(app, `Bench ${layoutForms} forms`, benchPackageId(layoutForms));
    await pause(1000);
    const runs = [];
    for (let i = 0; i < layoutRuns; i++) {
      const run = await autoLayout(app, benchPackageId(layoutForms));
      runs.push(run && { ...run, ...(await layoutGapSplit(app)) });
    }
    return runs;
  } finally {
    await app.stop();
  }
}

// Of the Auto layout watched last: when the engine's answer reached the page, and the longest frame
// gaps until then and from then on (the new canvas's load).
function layoutGapSplit(app) {
  return app.execute(`
    const watch = window.__benchWatch;
    const t0 = watch.events.mousedown;
    const answered = performance.getEntriesByName("auto-layout-answered", "mark").find((m) => m.startTime > t0)?.startTime ?? Infinity;
    const frames = watch.frames.filter((t) => t >= t0);
    let engineGapMs = 0;
    let canvasGapMs = 0;
    for (let i = 1; i < frames.length; i++) {
      const gap = frames[i] - frames[i - 1];
      if (frames[i] <= answered) engineGapMs = Math.max(engineGapMs, gap);
      else canvasGapMs = Math.max(canvasGapMs, gap);
    }
    return { answeredMs: answered - t0, engineGapMs, canvasGapMs };`);
}

function printAutoLayoutFigures(runs) {
  const line = (name, chosen) => {
    const picked = chosen.filter((r) => r !== null);
    if (picked.length < chosen.length) return `  ${name}: ${chosen.length - picked.length} of ${chosen.length} never shown`;
    const figure = (key) => picked.map((r) => r[key]);
    const both = (key) => `${ms(median(figure(key)))} ${list(figure(key))}`;
    return `  ${name}: every form on the new canvas after ${both("readyMs")}, longest frame gap ${both("gapMs")}; the engine answered after ${both("answeredMs")} with the longest gap until then ${both("engineGapMs")}, the longest gap after it ${both("canvasGapMs")}`;
  };
  console.log(`Auto layout of ${layoutForms} forms, timed from the press until the page is quiet (target: no frame gap over 200 ms):`);
  console.log(line("the first, which starts the engine", runs.slice(0, 1)));
  console.log(line(`the ${runs.length - 1} after it`, runs.slice(1)));
}

// The gaps between the frames the page draws over the next `ms` milliseconds.
function frameGaps(app, ms) {
  return app.executeAsync(`const [ms, done] = arguments;
    const gaps = [];
    let last = performance.now();
    const until = last + ms;
    const frame = (now) => {
      gaps.push(now - last);
      last = now;
      if (now < until) requestAnimationFrame(frame); else done(gaps);
    };
    requestAnimationFrame(frame);`, [ms]);
}

// The Analytics monitor of a published package of 1,000 forms, open while it refreshes itself: the
// longest frame gap from the press on "Open monitor" until every form is on its canvas, and over each
// refresh after.
const monitorForms = 1000;
const monitorRefreshes = 3;

async function monitorFigures() {
  const app = await start({ env: { TARNIVO_REGISTRY_PUBLISH_TOKEN: "t" } });
  try {
    const { id } = await app.invoke("publish_local", { document: generatedDocument(monitorForms) });
    await app.client.refresh();
    await app.waitForBridge();
    await pressButton(app, "Analytics", `document.querySelector(".analytics-workspace select option[value='${id}']") !== null`);
    await app.execute(`const select = document.querySelector(".analytics-workspace select");
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, arguments[0]);
      select.dispatchEvent(new Event("change", { bubbles: true }));`, [id]);
    const opened = await pressButton(app, "Open monitor", canvasFilledSincePress(id));
    const refreshes = [];
    for (let i = 0; i < monitorRefreshes; i++) refreshes.push(Math.max(...(await frameGaps(app, 4000))));
    return { opened, refreshes };
  } finally {
    await app.stop();
  }
}

function printMonitorFigures({ opened, refreshes }) {
  if (opened === null) return console.log(`the Analytics monitor of a package of ${monitorForms} forms: never shown`);
  console.log(`the Analytics monitor of a package of ${monitorForms} forms: every form on the canvas after ${ms(opened.readyMs)}, longest frame gap ${ms(opened.gapMs)}; while it refreshes itself every 4 s, the longest frame gap of each 4 s ${list(refreshes)} ms (target: no gap over 100 ms)`);
}

// Pasting a name of 1 MB into the Inspector's Name field of the fresh form, timed inside the page from
// the input event to the next frame, against a text field of the Inspector given the same text (what
// the web view itself needs to lay out such a line); then the gaps between the next frames.
async function longPasteFigures() {
  const length = 1024 * 1024;
  const app = await start();
  try {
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
    const frames = await frameGaps(app, 1000);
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

function printEdgeFigures(longPaste, stalled) {
  console.log(`pasting 1 MB into a form's name: ${ms(longPaste.paste)} to the next frame, a text field beside it given the same text ${ms(longPaste.field)}, ratio ${(longPaste.paste / longPaste.field).toFixed(2)} (target: at most 500 ms more than the field); the next frames after ${list(longPaste.frames)} ms (target < 200 ms)`);
  console.log(`while the monitor waits on a silent object store: frame gaps median ${ms(median(stalled.frames))}, longest ${ms(Math.max(...stalled.frames))} over 1 s; bridge round trips median ${median(stalled.trips).toFixed(1)} ms, longest ${ms(Math.max(...stalled.trips))} of ${stalled.trips.length} (target: medians under 100 ms)`);
}

const load = async () => (await fs.readFile("/proc/loadavg", "utf8")).split(" ").slice(0, 3).join(" ");
console.log(`load average at the start: ${await load()}`);
if (parts.has("start")) printStartFigures(await startFigures());
const script = await firstLoadScript();
console.log(`first-load script: ${script.bytes.toLocaleString("en")} bytes in ${script.files} file(s), of ${script.chunks} script chunks (target <= 900 KB)`);
if (parts.has("open") || parts.has("gestures")) {
  const large = await largeDraftFigures();
  printLargeDraftFigures(large);
  printGestureGrowth(large);
}
if (parts.has("layout")) printAutoLayoutFigures(await autoLayoutFigures());
if (parts.has("monitor")) printMonitorFigures(await monitorFigures());
if (parts.has("edges")) printEdgeFigures(await longPasteFigures(), await stalledStoreFigures());
console.log(`load average at the end: ${await load()}`);
