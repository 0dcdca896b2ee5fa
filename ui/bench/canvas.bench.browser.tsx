// Canvas timings in the browser engine, printed as figures (run by ./test --bench). The page's
// graph library copies with the canvas's object copies, bare X6 too: TV_STOCK_COPIES=1 runs both
// on lodash's own.
import type { Edge, Graph } from "@antv/x6";
import { expect, test } from "vitest";
import { findForm } from "../src/canvas/cells.ts";
import { syncIncomingBadges, syncPathBadges } from "../src/canvas/badges.ts";
import { act, asInTheProgram, centreOf, mountCanvas, mouse, settle } from "../src/canvas/canvas-harness.tsx";
import { loadFlowGraph } from "../src/canvas/load-graph.ts";
import { documentToFlowGraph, type JsonObject } from "../src/canvas/model.ts";
import { syncRoleChips } from "../src/canvas/role-chips.ts";
import { restoreSelection } from "../src/canvas/selection.ts";
import { makeTestGraph } from "../src/canvas/test-graph.ts";
import { drawAroundView } from "../src/canvas/render-area.ts";
import { shareViewOptions } from "../src/canvas/cell-views.ts";
import { sortByZOrderCheaply } from "../src/canvas/z-order.ts";
import { CANVAS_SHOWN_MARK } from "../src/canvas/loading-steps.ts";
import { CANVAS_FILLED_MARK } from "../src/canvas/redraw.ts";
import { centreOnCells } from "../src/canvas/view-motion.ts";
import { commitFormTitle } from "../src/model/labels.ts";
import { moveFormRow } from "../src/model/known-values.ts";
import { edit, removeForm } from "../src/model/commands.ts";
import { compactGuide, guideDocument, wideGuide } from "./guides.ts";
import { GestureProfile, profiling } from "./cpu-profile.ts";

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const frame = () => new Promise((r) => requestAnimationFrame(r));

function fullLoad(graph: Graph, document: JsonObject): void {
  loadFlowGraph(graph, documentToFlowGraph(document));
  syncPathBadges(graph, document, undefined, {});
  syncIncomingBadges(graph, document, undefined, {});
  syncRoleChips(graph, document, undefined, undefined);
  restoreSelection(graph, null, null, null, null, null);
}

/** A graph that draws, as the canvas does, only the cells in or near its view. */
function viewGraph(): ReturnType<typeof makeTestGraph> {
  const env = makeTestGraph();
  drawAroundView(env.graph);
  return env;
}

/** A graph that makes its cells' views as the canvas does, and draws what it does. */
function canvasGraph(): ReturnType<typeof makeTestGraph> {
  const env = makeTestGraph();
  sortByZOrderCheaply(env.graph);
  shareViewOptions(env.graph);
  drawAroundView(env.graph);
  return env;
}

test("load timings", async () => {
  const env = canvasGraph();
  const small = guideDocument(60, 2);
  const times: number[] = [];
  for (let i = 0; i < 9; i++) {
    const t0 = performance.now();
    fullLoad(env.graph, small);
    await frame();
    times.push(performance.now() - t0);
  }
  console.log(`canvas: full load, 60 forms / 120 fields, to the next frame: median ${median(times).toFixed(1)} ms (of ${times.length})`);
  env.dispose();

  // Each run loads into a new graph and, in the same run, X6 alone makes a graph of the same cells
  // from their JSON: the ratio of the two is what the canvas adds to what X6 itself costs.
  const large = guideDocument(1000, 2);
  const ours: number[] = [];
  const bare: number[] = [];
  let counts = "";
  for (let i = 0; i < 3; i++) {
    const loaded = canvasGraph();
    const t0 = performance.now();
    fullLoad(loaded.graph, large);
    await frame();
    ours.push(performance.now() - t0);
    expect(findForm(loaded.graph, "s999")).toBeDefined();
    counts = `${loaded.graph.getNodes().length} nodes, ${loaded.graph.getEdges().length} edges`;
    const json = loaded.graph.toJSON();
    loaded.dispose();
    const plain = viewGraph();
    const t1 = performance.now();
    plain.graph.fromJSON(json);
    await frame();
    bare.push(performance.now() - t1);
    plain.dispose();
  }
  const [a, b] = [median(ours), median(bare)];
  console.log(
    `canvas: full load, 1000 forms (${counts}), to the next frame: median ${a.toFixed(0)} ms (target <= 1000 ms); ` +
      `bare X6 graph of the same cells in the same run: ${b.toFixed(0)} ms; ratio ${(a / b).toFixed(2)} (target <= 1.5)`,
  );
});

test("an Inspector change redraws the canvas by difference", async () => {
  for (const forms of [200, 1000]) {
    const start = guideDocument(forms, 2);
    const h = await mountCanvas(start);
    const target = `s${Math.floor(forms / 2)}`;
    const edits: [string, (d: JsonObject, i: number) => JsonObject][] = [
      ["one row reorder", (d, i) => moveFormRow(d, target, `f${Math.floor(forms / 2)}_0`, i % 2 === 0 ? 1 : -1)],
      ["one rename", (d, i) => commitFormTitle(d, undefined, target, `Renamed ${i}`)],
    ];
    let document = start;
    for (const [name, edit] of edits) {
      const times: number[] = [];
      const warmUp = 3;
      for (let i = 0; i < warmUp + 9; i++) {
        const next = edit(document, i);
        expect(next).not.toBe(document);
        document = next;
        const t0 = performance.now();
        // The host passes the Inspector's document down; the canvas redraws from it, then paints.
        await asAGesture(() => h.rerenderSync({ document: next }));
        await frame();
        if (i >= warmUp) times.push(performance.now() - t0);
        await settle();
      }
      console.log(`canvas: Inspector change (${name}), ${forms} forms, to the next frame: median ${median(times).toFixed(1)} ms (of ${times.length}; target <= ${forms <= 200 ? 16 : 50} ms)`);
    }
    h.unmount();
  }
});

test("form drag commit on a 1000-form guide", async () => {
  const h = await mountCanvas(guideDocument(1000, 2));
  const times: number[] = [];
  // The first drags also pay for compiling the code they run; they are left out of the figure.
  const warmUp = 5;
  for (let i = 0; i < warmUp + 15; i++) {
    const el = h.cell("s505")!;
    const from = centreOf(el);
    const to = { x: from.x + 30, y: from.y + (i % 2 === 0 ? 30 : -30) };
    mouse("mousedown", el, from);
    mouse("mousemove", el, { x: from.x + 10, y: from.y + 10 });
    mouse("mousemove", el, to);
    const before = h.changes.length;
    const t0 = performance.now();
    // The commit hands a document to the host, which passes it back and the canvas redraws from it.
    await act(async () => {
      mouse("mouseup", el, to);
    });
    if (i >= warmUp) times.push(performance.now() - t0);
    expect(h.changes.length).toBeGreaterThan(before);
    await settle();
  }
  const all = times.map((t) => t.toFixed(0)).join(", ");
  console.log(`canvas: form drag commit, 1000 forms: median ${median(times).toFixed(1)} ms (of ${times.length} after ${warmUp} warm-up drags: ${all}; target <= 50 ms)`);
  const moved = findFormPosition(h.latest());
  expect(moved).toBeDefined();
  h.unmount();
});

function findFormPosition(document: JsonObject) {
  const guide = (document.flowGuides as JsonObject[])[0]!;
  return ((guide.layout as JsonObject).steps as JsonObject).s505;
}

/** A point of the canvas where a press lands on no cell, near its middle. */
function blankPoint(root: HTMLElement): { x: number; y: number } {
  const r = root.querySelector(".canvas-host")!.getBoundingClientRect();
  for (let d = 0; d < r.width / 2; d += 8) {
    for (const [x, y] of [[r.x + r.width / 2 + d, r.y + r.height / 2], [r.x + r.width / 2, r.y + r.height / 2 + d]] as const) {
      const hit = window.document.elementFromPoint(x, y);
      if (hit && root.contains(hit) && !hit.closest(".x6-cell")) return { x, y };
    }
  }
  throw new Error("no blank canvas in view");
}

// Moving the view of a large guide: each step of a pan and each toolbar zoom, to the next frame, and
// Fit, which brings every form into view, also until the canvas is quiet again.
test("pan and zoom on a 1000-form guide", async () => {
  const h = await mountCanvas(guideDocument(1000, 1));
  const toFrame = async (run: () => void) => {
    const t0 = performance.now();
    await act(async () => run());
    await frame();
    return performance.now() - t0;
  };
  const from = blankPoint(h.root);
  const svg = h.root.querySelector(".canvas-host svg")!;
  mouse("mousedown", svg, from);
  const steps: number[] = [];
  for (let i = 1; i <= 30; i++) steps.push(await toFrame(() => mouse("mousemove", window.document, { x: from.x - i * 12, y: from.y - i * 4 })));
  mouse("mouseup", window.document, { x: from.x - 360, y: from.y - 120 });
  await settle();
  const press = (title: string) => () => h.root.querySelector<HTMLButtonElement>(`[title="${title}"]`)!.click();
  const zooms: number[] = [];
  for (const title of ["Zoom in", "Zoom in", "Zoom out", "Zoom out", "Zoom out", "Zoom in"]) {
    zooms.push(await toFrame(press(title)));
    await settle();
  }
  const t0 = performance.now();
  const fit = await toFrame(press("Fit to screen"));
  await settle();
  const fitQuiet = performance.now() - t0;
  const reset = await toFrame(press("Reset zoom"));
  const longest = (xs: number[]) => Math.max(...xs).toFixed(1);
  console.log(
    `canvas: view of 1000 forms: pan step median ${median(steps).toFixed(1)} ms, longest ${longest(steps)} ms (of ${steps.length}); ` +
      `toolbar zoom median ${median(zooms).toFixed(1)} ms, longest ${longest(zooms)} ms; Fit ${fit.toFixed(0)} ms to the next frame, ` +
      `${fitQuiet.toFixed(0)} ms until drawn; reset after Fit ${reset.toFixed(0)} ms (each to the next frame)`,
  );
  h.unmount();
});

// Each gesture on a large guide against the same gesture on a small one, the canvas beside bare X6
// doing the same work on a graph of the same cells: the ratio says whether a gesture's cost grows
// with the guide.
type Sample = (i: number) => Promise<void> | void;

/**
 * What a gesture costs the page: its own work, and the work it left for the next frame (the drawing
 * of what it changed, up to the frame's paint) from that frame's start; beside it the time until that
 * frame is painted, which also holds the wait for the screen's next refresh, anywhere up to a frame.
 */
interface Figure {
  busy: number;
  toFrame: number;
}

interface Samples {
  busy: number[];
  toFrame: number[];
}

/** The medians of the samples of every round. */
const figureOf = (rounds: readonly Samples[]): Figure => ({ busy: median(rounds.flatMap((r) => r.busy)), toFrame: median(rounds.flatMap((r) => r.toFrame)) });

/**
 * Runs a gesture as the program handles a press or a key, with the work it queued as microtasks,
 * without giving up the task: its figure holds no wait for a frame to be drawn meanwhile, which an
 * awaited act (it waits a task) could hold.
 */
async function asAGesture(run: () => Promise<void> | void): Promise<void> {
  await asInTheProgram(async () => {
    await run();
    for (let i = 0; i < 20; i++) await null;
  });
}

/** Called from a frame's callback: the frame's styles, layout and paint are done when it answers. */
function frameDrawn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

/**
 * `count` gestures after `warmUp` more; `prepare` runs untimed before each. With profiling on, the
 * timed stretches are profiled and the profile printed under `label`.
 */
async function timed(label: string, run: Sample, prepare?: Sample, warmUp = 3, count = 7): Promise<Samples> {
  const samples: Samples = { busy: [], toFrame: [] };
  const profile = profiling ? new GestureProfile() : undefined;
  for (let i = 0; i < warmUp + count; i++) {
    if (prepare) {
      await prepare(i);
      await settle();
    }
    const profiled = profile && i >= warmUp;
    if (profiled) await profile.start();
    await timeOnce(() => run(i), i >= warmUp ? samples : undefined);
    if (profiled) await profile.stop();
    await settle();
  }
  profile?.print(label);
  return samples;
}

/** One gesture, up to the frame that shows it; its figures go to `into`. */
async function timeOnce(run: () => Promise<void> | void, into?: Samples): Promise<void> {
  const t0 = performance.now();
  await asAGesture(run);
  const t1 = performance.now();
  const frameStart = await new Promise<number>((r) => requestAnimationFrame(r));
  await frameDrawn();
  const t2 = performance.now();
  into?.busy.push(t1 - t0 + (t2 - Math.max(frameStart, t1)));
  into?.toFrame.push(t2 - t0);
}

const GESTURES = ["select by click", "drag move", "drag commit", "rename in the Inspector", "connect move", "connect two forms", "delete a form", "undo"] as const;
type Gesture = (typeof GESTURES)[number];

/** The forms wholly in view, by their place from the top left. */
function formsInView(root: HTMLElement, forms: number): string[] {
  const view = root.getBoundingClientRect();
  const shown: { id: string; x: number; y: number }[] = [];
  for (let i = 0; i < forms; i++) {
    const r = root.querySelector(`g[data-cell-id$=":s${i}"] rect`)?.getBoundingClientRect();
    if (r && r.left >= view.left && r.right <= view.right && r.top >= view.top && r.bottom <= view.bottom) shown.push({ id: `s${i}`, x: r.left, y: r.top });
  }
  return shown.sort((a, b) => a.y - b.y || a.x - b.x).map((f) => f.id);
}

/** Pairs of the given forms with no edge between them yet, each form at most once as a source. */
function unjoinedPairs(document: JsonObject, ids: string[]): [string, string][] {
  const edges = new Set(((document.flowGuides as JsonObject[])[0]!.edges as JsonObject[]).map((e) => `${String(e.from)}>${String(e.to)}`));
  const pairs: [string, string][] = [];
  for (const a of ids) {
    const b = ids.find((other) => other !== a && !edges.has(`${a}>${other}`) && !edges.has(`${other}>${a}`));
    if (b) pairs.push([a, b]);
  }
  return pairs;
}

async function canvasGestures(forms: number, round: number): Promise<Record<Gesture, Samples>> {
  const who = `the canvas, ${forms} forms, round ${round + 1}`;
  const h = await mountCanvas(compactGuide(forms));
  const seen = formsInView(h.root, forms);
  expect(seen.length).toBeGreaterThanOrEqual(4);
  const pairs = unjoinedPairs(h.latest(), seen);
  const out = {} as Record<Gesture, Samples>;
  out["select by click"] = await timed(`select by click, ${who}`, async (i) => {
    const el = h.cell(seen[i % 2]!)!;
    const at = centreOf(el.querySelector("rect")!);
    mouse("mousedown", el, at);
    mouse("mouseup", el, at);
    mouse("click", el, at);
  });
  // One move of a drag, by about a grid step of the graph, with the snaplines the canvas has on.
  {
    const el = h.cell(seen[2]!)!;
    const from = centreOf(el.querySelector("rect")!);
    mouse("mousedown", el, from);
    out["drag move"] = await timed(`drag move, ${who}`, (i) => mouse("mousemove", el, { x: from.x + 12 * (i + 1), y: from.y + (i % 3) }));
    mouse("mouseup", el, { x: from.x, y: from.y });
    await settle();
  }
  out["drag commit"] = await timed(
    `drag commit, ${who}`,
    async (i) => {
      const el = h.cell(seen[2]!)!;
      const from = centreOf(el.querySelector("rect")!);
      mouse("mouseup", el, { x: from.x + 10, y: from.y + (i % 2 === 0 ? 10 : -10) });
    },
    (i) => {
      const el = h.cell(seen[2]!)!;
      const from = centreOf(el.querySelector("rect")!);
      mouse("mousedown", el, from);
      mouse("mousemove", el, { x: from.x + 5, y: from.y + 5 });
      mouse("mousemove", el, { x: from.x + 10, y: from.y + (i % 2 === 0 ? 10 : -10) });
    },
  );
  out["rename in the Inspector"] = await timed(`rename in the Inspector, ${who}`, (i) => h.rerenderSync({ document: commitFormTitle(h.latest(), undefined, seen[3]!, `Renamed ${i}`) }));
  // A new edge is drawn from a port and let go over the other form: its last move, there, is timed
  // as a move of its own, as a drag's moves are, and the release that joins the forms apart from it.
  let pair = 0;
  const over = { busy: [], toFrame: [] } as Samples;
  const warmUp = 1;
  out["connect two forms"] = await timed(`connect two forms, ${who}`, 
    () => {
      const [, b] = pairs[pair++ % pairs.length]!;
      const target = centreOf(h.cell(b)!.querySelector("rect")!);
      mouse("mouseup", window.document.elementFromPoint(target.x, target.y)!, target);
    },
    async (i) => {
      const [a, b] = pairs[pair % pairs.length]!;
      const port = h.cell(a)!.querySelector('[port="right"]')!;
      const from = centreOf(port);
      const target = centreOf(h.cell(b)!.querySelector("rect")!);
      mouse("mousedown", port, from);
      mouse("mousemove", window.document.elementFromPoint(from.x, from.y)!, { x: (from.x + target.x) / 2, y: (from.y + target.y) / 2 });
      await settle();
      const under = window.document.elementFromPoint(target.x, target.y)!;
      await timeOnce(() => mouse("mousemove", under, target), i >= warmUp ? over : undefined);
    },
    warmUp,
    Math.min(5, pairs.length - 1),
  );
  out["connect move"] = over;
  const kept = h.latest();
  const victim = seen[seen.length - 1]!;
  // As the workspace's Delete does it, which tells the canvas its command; its undo passes the
  // document back, the command still told.
  const deleted = () => {
    const removal = edit(kept, removeForm(victim));
    return { document: removal.outcome.document, edit: removal };
  };
  out["delete a form"] = await timed(`delete a form, ${who}`, 
    () => h.rerenderSync(deleted()),
    () => h.rerenderNow({ document: kept }),
  );
  out["undo"] = await timed(`undo, ${who}`, 
    () => h.rerenderSync({ document: kept }),
    () => h.rerenderNow(deleted()),
  );
  h.unmount();
  return out;
}

async function bareGestures(forms: number, round: number): Promise<Record<Gesture, Samples>> {
  const who = `bare X6, ${forms} forms, round ${round + 1}`;
  const loaded = viewGraph();
  fullLoad(loaded.graph, compactGuide(forms));
  centreOnCells(loaded.graph);
  const json = loaded.graph.toJSON();
  loaded.dispose();
  const env = viewGraph();
  const graph = env.graph;
  graph.fromJSON(json);
  centreOnCells(graph);
  await frame();
  const node = (k: number) => findForm(graph, `s${Math.floor(forms / 2) + k}`)!;
  const out = {} as Record<Gesture, Samples>;
  out["select by click"] = await timed(`select by click, ${who}`, (i) => {
    graph.cleanSelection();
    graph.select(node(i % 2));
    node(i % 2).attr("body/stroke", i % 2 === 0 ? "#b8326e" : "#000");
  });
  out["drag move"] = await timed(`drag move, ${who}`, (i) => {
    const at = node(2).getPosition();
    node(2).position(at.x + 9, at.y + (i % 3 === 0 ? 1 : 0), { deep: true });
  });
  out["drag commit"] = await timed(`drag commit, ${who}`, (i) => {
    const at = node(2).getPosition();
    node(2).position(at.x + 10, at.y + (i % 2 === 0 ? 10 : -10), { deep: true });
  });
  out["rename in the Inspector"] = await timed(`rename in the Inspector, ${who}`, (i) => void node(3).attr("label/text", `Renamed ${i}`));
  // The end of a new edge following the pointer, as a drag from a port moves it.
  const loose = graph.addEdge({ source: { cell: node(0).id, port: "right" }, target: node(0).getBBox().getCenter() });
  out["connect move"] = await timed(`connect move, ${who}`, (i) => void loose.setTarget(node(i % 2 === 0 ? 3 : 4).getBBox().getCenter()));
  graph.removeCell(loose);
  const added: Edge[] = [];
  out["connect two forms"] = await timed(`connect two forms, ${who}`, () => void added.push(graph.addEdge({ source: { cell: node(0).id, port: "right" }, target: { cell: node(3).id, port: "left" } })), () => void graph.removeCells(added.splice(0)));
  const victim = node(1);
  out["delete a form"] = await timed(`delete a form, ${who}`, () => void graph.removeCell(victim), () => void (graph.hasCell(victim) || graph.addCell(victim)));
  out["undo"] = await timed(`undo, ${who}`, () => void graph.addCell(victim), () => void (graph.hasCell(victim) && graph.removeCell(victim)));
  env.dispose();
  return out;
}

/** Rounds of both sizes by turns, so that a change in the machine's load meets both alike. */
const ROUNDS = 2;

async function byTurns<G extends string>(names: readonly G[], gestures: (forms: number, round: number) => Promise<Record<G, Samples>>): Promise<[Record<G, Figure>, Record<G, Figure>]> {
  const rounds: Record<G, Samples>[][] = [[], []];
  for (let round = 0; round < ROUNDS; round++) {
    rounds[0]!.push(await gestures(10, round));
    rounds[1]!.push(await gestures(1000, round));
  }
  const figures = (of: Record<G, Samples>[]) => Object.fromEntries(names.map((g) => [g, figureOf(of.map((r) => r[g]))])) as Record<G, Figure>;
  return [figures(rounds[0]!), figures(rounds[1]!)];
}

/** Prints each gesture of both sizes, the canvas's figures beside bare X6's. */
async function printBesideBareX6<G extends string>(
  heading: string,
  names: readonly G[],
  canvas: (forms: number, round: number) => Promise<Record<G, Samples>>,
  bare: (forms: number, round: number) => Promise<Record<G, Samples>>,
  each: number,
): Promise<void> {
  const [small, large] = await byTurns(names, canvas);
  const [bareSmall, bareLarge] = await byTurns(names, bare);
  const ms = (f: Figure) => `${f.busy.toFixed(1)} ms (to the next frame ${f.toFrame.toFixed(1)} ms)`;
  for (const g of names) {
    console.log(
      `${heading}: ${g}: 10 forms ${ms(small[g])}, 1000 forms ${ms(large[g])}, ratio ${(large[g].busy / small[g].busy).toFixed(2)} (target <= 1.5, each <= ${each} ms); ` +
        `bare X6 the same work: ${ms(bareSmall[g])}, ${ms(bareLarge[g])}, ratio ${(bareLarge[g].busy / bareSmall[g].busy).toFixed(2)}`,
    );
  }
}

test("each gesture on 1000 forms against 10 forms, beside bare X6", async () => {
  await printBesideBareX6("canvas gesture", GESTURES, canvasGestures, bareGestures, 16);
}, 300_000);

// A new canvas shows a large guide in steps (the page draws frames between them); figured from the
// mount until the first frame that shows the forms of the first view, and until the canvas holds
// every form, beside bare X6 making a graph of the cells it ends with.
test("stepped first load of 1000 forms on a new canvas", async () => {
  const document = guideDocument(1000, 1);
  const shown: number[] = [];
  const filled: number[] = [];
  const gaps: number[] = [];
  const frames: number[] = [];
  const bare: number[] = [];
  const markSince = (name: string, since: number) => performance.getEntriesByName(name, "mark").some((m) => m.startTime >= since);
  // The first load also pays for compiling the code it runs; it is left out of the profile.
  const profile = profiling ? new GestureProfile() : undefined;
  for (let i = 0; i < 5; i++) {
    if (profile && i > 0) await profile.start();
    let last = performance.now();
    let gap = 0;
    let count = 0;
    let watching = true;
    let shownAt = 0;
    const watch = (now: number) => {
      gap = Math.max(gap, now - last);
      last = now;
      count++;
      // A frame's time is when it began, which may lie before the step that it draws ended.
      if (shownAt === 0 && markSince(CANVAS_SHOWN_MARK, t0)) shownAt = performance.now();
      if (watching) requestAnimationFrame(watch);
    };
    const t0 = performance.now();
    requestAnimationFrame(watch);
    const h = await mountCanvas(document);
    const mark = performance.getEntriesByName(CANVAS_FILLED_MARK, "mark").at(-1)!;
    watching = false;
    if (profile && i > 0) await profile.stop();
    shown.push(shownAt - t0);
    filled.push(mark.startTime - t0);
    gaps.push(gap);
    frames.push(count);
    const graph = h.root.querySelector(".canvas-host");
    expect(graph?.querySelectorAll("g[data-shape=rect]").length).toBeGreaterThan(0);
    h.unmount();

    const plain = viewGraph();
    const cells = guideCells(document);
    const t1 = performance.now();
    plain.graph.fromJSON(cells);
    await frame();
    bare.push(performance.now() - t1);
    plain.dispose();
  }
  profile?.print("the stepped first load of 1000 forms");
  const list = (xs: number[]) => `[${xs.map((t) => t.toFixed(0)).join(", ")}]`;
  console.log(
    `canvas: stepped first load of 1000 forms on a new canvas: first view shown after ${median(shown).toFixed(0)} ms ${list(shown)} (target <= 300 ms), ` +
      `every form on it after ${median(filled).toFixed(0)} ms ${list(filled)} (target <= 1000 ms), ${median(frames)} frames, ` +
      `longest frame gap ${median(gaps).toFixed(0)} ms ${list(gaps)} (target <= 100 ms); ` +
      `bare X6 graph of the same cells: ${median(bare).toFixed(0)} ms; ratio ${(median(filled) / median(bare)).toFixed(2)}`,
  );
});

/** The cells a whole load makes of `document`, as X6's JSON. */
function guideCells(document: JsonObject) {
  const env = viewGraph();
  fullLoad(env.graph, document);
  const json = env.graph.toJSON();
  env.dispose();
  return json;
}

// The gestures that change the view or the highlight rather than the guide: a role chosen by a click
// on its chip, Fit, and the canvas hidden behind the Source view and shown again. Each on 1000 forms
// against 10, beside bare X6 doing the same work on a graph of the same cells.
const VIEW_GESTURES = ["choose a role by its chip", "Fit", "hide the canvas", "show the canvas again"] as const;
type ViewGesture = (typeof VIEW_GESTURES)[number];

/** Hovers `el` as the pointer does on its way to a press. */
function hover(el: Element): void {
  const at = centreOf(el);
  el.dispatchEvent(new MouseEvent("mouseover", { bubbles: true, clientX: at.x, clientY: at.y }));
  el.dispatchEvent(new MouseEvent("mouseenter", { bubbles: false, clientX: at.x, clientY: at.y }));
}

async function canvasViewGestures(forms: number, round: number): Promise<Record<ViewGesture, Samples>> {
  const who = `the canvas, ${forms} forms, round ${round + 1}`;
  const h = await mountCanvas(wideGuide(forms));
  const seen = formsInView(h.root, forms);
  expect(seen.length).toBeGreaterThanOrEqual(3);
  const out = {} as Record<ViewGesture, Samples>;
  out["choose a role by its chip"] = await timed(
    `choose a role by its chip, ${who}`,
    (i) => {
      const chip = h.cell(`role-chip:${seen[i % 2]!}`)!;
      const at = centreOf(chip);
      mouse("mousedown", chip, at);
      mouse("mouseup", chip, at);
    },
    async (i) => {
      // The editor the press opened closes, and a form is selected again, as the user goes on.
      h.root.querySelector<HTMLInputElement>(".role-chip-editor__input")?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      const form = h.cell(seen[2]!)!.querySelector("rect")!;
      await act(async () => {
        mouse("mousedown", form, centreOf(form));
        mouse("mouseup", form, centreOf(form));
      });
      await settle();
      await act(async () => hover(h.cell(`role-chip:${seen[i % 2]!}`)!));
    },
  );
  const press = (title: string) => h.root.querySelector<HTMLButtonElement>(`[title="${title}"]`)!.click();
  out["Fit"] = await timed(`Fit, ${who}`, () => press("Fit to screen"), () => act(async () => press("Reset zoom")));
  // As the workspace keeps it behind the Source view: its frame hidden, and the canvas told so.
  const show = (shown: boolean) => {
    h.root.style.display = shown ? "flex" : "none";
    h.rerenderSync({ shown });
  };
  out["hide the canvas"] = await timed(`hide the canvas, ${who}`, () => show(false), () => act(async () => show(true)));
  out["show the canvas again"] = await timed(`show the canvas again, ${who}`, () => show(true), () => act(async () => show(false)));
  h.unmount();
  return out;
}

async function bareViewGestures(forms: number, round: number): Promise<Record<ViewGesture, Samples>> {
  const who = `bare X6, ${forms} forms, round ${round + 1}`;
  const json = guideCells(wideGuide(forms));
  const env = viewGraph();
  const graph = env.graph;
  graph.fromJSON(json);
  graph.zoomTo(1.4);
  centreOnCells(graph);
  await frame();
  const chips = [0, 1].map((k) => graph.getNodes().find((n) => n.getData()?.kind === "role-chip" && n.getData()?.formId === `s${Math.floor(forms / 2) + k}`)!);
  const chip = (k: number) => chips[k]!;
  const out = {} as Record<ViewGesture, Samples>;
  out["choose a role by its chip"] = await timed(`choose a role by its chip, ${who}`, (i) => {
    chip(i % 2).attr({ body: { stroke: "#b8326e", strokeWidth: 2.5 }, label: { fill: "#b8326e" } });
    chip((i + 1) % 2).attr({ body: { stroke: "#5c4a42", strokeWidth: 1.75 }, label: { fill: "#2a261e" } });
  });
  out["Fit"] = await timed(`Fit, ${who}`, () => void graph.zoomToFit({ padding: 48, maxScale: 1.4, minScale: 0.25 }), () => {
    graph.zoomTo(1.4);
    centreOnCells(graph);
  });
  const frameOf = env.container;
  out["hide the canvas"] = await timed(`hide the canvas, ${who}`, () => void (frameOf.style.display = "none"), () => void (frameOf.style.display = ""));
  out["show the canvas again"] = await timed(
    `show the canvas again, ${who}`,
    () => {
      frameOf.style.display = "";
      graph.zoomTo(1.4);
      centreOnCells(graph);
    },
    () => void (frameOf.style.display = "none"),
  );
  env.dispose();
  return out;
}

test("each view gesture on 1000 forms against 10 forms, beside bare X6", async () => {
  await printBesideBareX6("canvas view gesture", VIEW_GESTURES, canvasViewGestures, bareViewGestures, 100);
}, 300_000);
