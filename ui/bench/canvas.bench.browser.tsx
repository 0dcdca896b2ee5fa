// Canvas timings in the browser engine, printed as figures (run by ./test --bench).
import { act } from "react";
import type { Cell, Graph } from "@antv/x6";
import { expect, test } from "vitest";
import { findForm } from "../src/canvas/cells.ts";
import { syncIncomingBadges, syncPathBadges } from "../src/canvas/badges.ts";
import { centreOf, mountCanvas, mouse, settle } from "../src/canvas/canvasHarness.tsx";
import { loadFlowGraph } from "../src/canvas/loadGraph.ts";
import { documentToFlowGraph, type JsonObject } from "../src/canvas/model.ts";
import { syncRoleChips } from "../src/canvas/roleChips.ts";
import { restoreSelection } from "../src/canvas/selection.ts";
import { makeTestGraph } from "../src/canvas/testGraph.ts";

function guideDocument(forms: number, fieldsPerForm: number): JsonObject {
  const fields: JsonObject[] = [];
  const steps: JsonObject[] = [];
  const edges: JsonObject[] = [];
  const positions: JsonObject = {};
  for (let i = 0; i < forms; i++) {
    const ids = Array.from({ length: fieldsPerForm }, (_, k) => `f${i}_${k}`);
    for (const id of ids) fields.push({ fieldId: id, label: `Field ${id}`, shape: { kind: "string" } });
    steps.push({ op: "collect-fields", id: `s${i}`, label: `Form ${i}`, fields: ids, role: i % 3 === 0 ? "Starter" : "Clerk" });
    positions[`s${i}`] = { x: 80 + (i % 10) * 360, y: 80 + Math.floor(i / 10) * 280 };
    if (i > 0) edges.push({ from: `s${i - 1}`, to: `s${i}`, kind: i % 4 === 0 ? "choice" : "always" });
    if (i > 1 && i % 7 === 0) edges.push({ from: `s${i}`, to: `s${i - 5}`, kind: "always" });
  }
  return {
    id: "bench",
    fields,
    flowGuides: [{ id: "main", roles: ["Starter", "Clerk"], steps, edges, layout: { steps: positions } }],
  };
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const frame = () => new Promise((r) => requestAnimationFrame(r));

function fullLoad(graph: ReturnType<typeof makeTestGraph>["graph"], document: JsonObject): void {
  loadFlowGraph(graph, documentToFlowGraph(document));
  syncPathBadges(graph, document, undefined, {});
  syncIncomingBadges(graph, document, undefined, {});
  syncRoleChips(graph, document, undefined, undefined);
  restoreSelection(graph, null, null, null, null, null);
}

test("load timings", async () => {
  const env = makeTestGraph();
  const small = guideDocument(60, 2);
  const times: number[] = [];
  for (let i = 0; i < 9; i++) {
    const t0 = performance.now();
    fullLoad(env.graph, small);
    times.push(performance.now() - t0);
    await frame();
  }
  console.log(`canvas: full load, 60 forms / 120 fields: median ${median(times).toFixed(1)} ms (of ${times.length})`);

  const large = guideDocument(1000, 2);
  const t0 = performance.now();
  fullLoad(env.graph, large);
  const loaded = performance.now() - t0;
  await frame();
  const drawn = performance.now() - t0;
  const t1 = performance.now();
  restoreSelection(env.graph, "s500", "f500_1", null, null, null);
  const selected = performance.now() - t1;
  expect(findForm(env.graph, "s999")).toBeDefined();

  // The same nodes and edges as plain X6 cells, made in one step, as the measure of what X6 itself costs.
  const bare = makeTestGraph();
  const cells = bareCells(bare.graph, env.graph);
  const t2 = performance.now();
  bare.graph.resetCells(cells);
  const bareLoaded = performance.now() - t2;
  await frame();
  const bareDrawn = performance.now() - t2;
  console.log(
    `canvas: 1000 forms (${env.graph.getNodes().length} nodes, ${env.graph.getEdges().length} edges): load ${loaded.toFixed(0)} ms, first frame after ${drawn.toFixed(0)} ms (target <= 1000 ms); ` +
      `bare X6 graph of the same cells: ${bareLoaded.toFixed(0)} ms, first frame after ${bareDrawn.toFixed(0)} ms; ` +
      `ratio ${(drawn / bareDrawn).toFixed(2)} (target <= 1.5); applying a selection ${selected.toFixed(1)} ms`,
  );
  bare.dispose();
  env.dispose();
});

function bareCells(target: Graph, source: Graph): Cell[] {
  const nodes = source.getNodes().map((n) => {
    const { x, y } = n.getPosition();
    const { width, height } = n.getSize();
    const text = String(n.attr("label/text") ?? "");
    const parent = n.getParent();
    return target.createNode({ id: String(n.id), shape: "rect", x, y, width, height, zIndex: n.getZIndex(), attrs: { label: { text } }, ...(parent ? { parent: String(parent.id) } : {}) });
  });
  const edges = source.getEdges().map((e) =>
    target.createEdge({ id: String(e.id), source: { cell: e.getSourceCellId() }, target: { cell: e.getTargetCellId() }, zIndex: 0 }),
  );
  return [...nodes, ...edges];
}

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
