// The commands against the canvas's own read-back: random gestures on generated guides, each made
// once as a command on the document and once on the cells read back with flowGraphToDocument, must
// draw the same, leave the document in normal form and name every form whose drawing changed; the
// cells patched from the command's document must be those a whole load of the read-back makes.
// Guides are opened as a first read-back leaves them, with cached positions only (no field places),
// or with some forms at their default places.
import type { Edge, Graph, Node } from "@antv/x6";
import { afterAll, expect, test } from "vitest";
import { showFlowGraph } from "./cell-patch.ts";
import { writeFormTitle } from "./cell-text.ts";
import { boxOf, dataOf, findForm, formNodes, kindOf } from "./cells.ts";
import { connectCommand, moveEdgeEndOnto, validateNewEdge } from "./connecting.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { findParent } from "./field-placement.ts";
import { settleDrop } from "./gestures/moving.ts";
import { exportFlowGraph } from "./export-graph.ts";
import { loadFlowGraph } from "./load-graph.ts";
import { documentToFlowGraph, flowGraphToDocument, normalizeFlowGuides, type JsonObject } from "./model.ts";
import { syncRoleChips } from "./role-chips.ts";
import { makeTestGraph } from "./test-graph.ts";
import { changeFormRole, execute, moveForm, removeForm, renameField, renameForm, restoreDocument, type Command } from "../model/commands.ts";
import { switchEdgeKind } from "../model/commands/edges.ts";
import { removeEmptyForms } from "../model/commands/rows.ts";
import { removeEmptyUnnamedForms } from "./field-placement.ts";
import { defaultFormPosition } from "../model/form-names.ts";
import { sameJsonText } from "../model/json.ts";
import { generatedDocument, seededRandom } from "../testing/generated-guides.ts";

const byCommand = makeTestGraph();
const byCells = makeTestGraph();
const whole = makeTestGraph();
afterAll(() => {
  byCommand.dispose();
  byCells.dispose();
  whole.dispose();
});

/** A gesture made on the cells, as the user's pointer makes it; it answers the command the canvas runs for it. */
type Gesture = (graph: Graph, document: JsonObject) => Command | undefined;

const formOf = (graph: Graph, id: string): Node => findForm(graph, id)!;
const ROWS = ["field", "field-projection", "known-show", "known-prefill"];

/** Drops a row at a point as the pointer does: the graph's embedding puts it into its last candidate parent, or out of its parent. */
function dropRowAt(graph: Graph, document: JsonObject, row: Node, at: { x: number; y: number }): Command | undefined {
  row.setPosition(at.x, at.y);
  const parent = findParent(graph, row).at(-1);
  if (row.getParent() !== parent) {
    row.getParent()?.unembed(row);
    parent?.addChild(row);
  }
  return settleDrop(graph, document, undefined, row).command;
}

function randomGesture(graph: Graph, random: () => number, step: number): Gesture | undefined {
  const forms = formNodes(graph);
  const ids = forms.map((form) => dataOf(form).logicalId!);
  if (ids.length === 0) return undefined;
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)]!;
  const id = pick(ids);
  const kind = Math.floor(random() * 11);
  if (kind === 0) {
    const at = formOf(graph, id).getPosition();
    const [x, y] = [at.x + Math.round(random() * 200) - 100, at.y + Math.round(random() * 200) - 100];
    return (g) => {
      formOf(g, id).position(x, y, { deep: true });
      return moveForm(id, x, y);
    };
  }
  if (kind === 1) {
    // Some titles make the form a Publish or an Unpublish step.
    const name = pick([`Renamed ${step}`, "Publish", "Publish 2", "Unpublish", "Unpublish old", "Unnamed-Form-9", ""]);
    return (g) => {
      writeFormTitle(g, formOf(g, id), name);
      return renameForm(id, name);
    };
  }
  if (kind === 2) {
    // A new edge to a form, to the form itself, or to empty canvas, where it makes a form.
    const to = random() < 0.2 ? undefined : pick(ids);
    const edgeKind = to === id || random() < 0.5 ? "choice" : "always";
    return (g, document) => {
      const target = to === undefined ? { x: 3000 + Math.round(random() * 400), y: 2000 } : { cell: String(formOf(g, to).id), port: "left" };
      const edge = g.addEdge({ shape: "edge", zIndex: 0, source: { cell: String(formOf(g, id).id), port: "right" }, target, data: { kind: edgeKind } });
      if (validateNewEdge(g, edge)) return connectCommand(g, document, undefined, edge);
      g.removeCell(edge);
      return undefined;
    };
  }
  if (kind === 3) {
    // A form goes with every edge that names it, those drawn to a chip of it among them.
    return (g) => {
      g.removeCells(g.getEdges().filter((e) => dataOf(e).fromLogicalId === id || dataOf(e).toLogicalId === id));
      g.removeCell(formOf(g, id));
      return removeForm(id);
    };
  }
  if (kind === 4) {
    // One end of an edge dragged onto a form.
    const edge = graph.getEdges().length > 0 ? pick(graph.getEdges()) : undefined;
    if (!edge) return undefined;
    const [edgeId, movesSource] = [String(edge.id), random() < 0.5];
    return (g, document) => {
      const moving = g.getCellById(edgeId) as Edge;
      const fixed = movesSource ? edgeTargetForm(g, moving) : edgeSourceForm(g, moving);
      const under = formOf(g, id);
      const was = { ...dataOf(moving) };
      const ends = { source: movesSource ? under : fixed, target: movesSource ? fixed : under };
      return moveEdgeEndOnto(g, document, undefined, moving, ends, { from: was.fromLogicalId, to: was.toLogicalId, kind: was.kind });
    };
  }
  if (kind === 7) {
    // A click on an edge switches its kind; an edge from a form to itself stays a choice.
    const edge = graph.getEdges().find(() => random() < 0.5) ?? graph.getEdges()[0];
    if (!edge) return undefined;
    const edgeId = String(edge.id);
    return (g) => {
      const clicked = g.getCellById(edgeId) as Edge;
      const [from, to] = [dataOf(edgeSourceForm(g, clicked)).logicalId, dataOf(edgeTargetForm(g, clicked)).logicalId];
      if (!from || !to || from === to) return undefined;
      const next = dataOf(clicked).kind === "choice" ? "always" : "choice";
      clicked.setData({ kind: next });
      return switchEdgeKind(from, to, next);
    };
  }
  if (kind === 8) return () => changeFormRole(id, pick(["Buyer", "System", "Starter", " Clerk ", ""]));
  if (kind === 9) return () => renameField(pick(["a", "b", "c", "d", "e"]), pick(["Renamed", "", " B "]));
  if (kind === 10) {
    // A blank click tidies away the empty unnamed forms.
    return (g, document) => {
      const removed = removeEmptyUnnamedForms(g, document, undefined);
      return removed.length > 0 ? removeEmptyForms(removed) : undefined;
    };
  }
  // A row dropped into a form (its own or another, a Publish form among them) or on empty canvas.
  const rows = graph.getNodes().filter((n) => ROWS.includes(kindOf(n) ?? ""));
  if (rows.length === 0) return undefined;
  const rowId = String(pick(rows).id);
  const into = random() < 0.15 ? undefined : boxOf(formOf(graph, id));
  const at = into ? { x: into.x + 12, y: into.y + Math.round(random() * (into.height + 20)) - 10 } : { x: 3000, y: 3000 + Math.round(random() * 300) };
  return (g, document) => dropRowAt(g, document, g.getCellById(rowId) as Node, at);
}

/**
 * The document with each guide's edges in one order. The cells list an edge the pointer drew where
 * the graph's collection puts it, which a patch of the cells may change; the document's order of
 * edges means nothing, and a command keeps it as it was.
 */
function inEdgeOrder(document: JsonObject): JsonObject {
  const key = (edge: unknown) => JSON.stringify(edge);
  const guides = (document.flowGuides as JsonObject[]).map((guide) => ({ ...guide, edges: [...(guide.edges as JsonObject[])].sort((a, b) => key(a).localeCompare(key(b))) }));
  return { ...document, flowGuides: guides };
}

const readBack = (graph: Graph, document: JsonObject) => flowGraphToDocument(document, exportFlowGraph(graph, document, undefined));

/** Commands whose change the canvas does not draw itself: it patches their forms' cells from the document. */
const UNDRAWN = new Set(["changeFormRole", "renameField"]);

/** The guide of a document as it is opened: as a first read-back leaves it, with cached positions only, or with forms at default places. */
function opened(read: JsonObject, seed: number): JsonObject {
  const guide = (read.flowGuides as JsonObject[])[0]!;
  const layout = guide.layout as JsonObject;
  if (seed % 3 === 0) return withGuideLayout(read, { ...layout, fields: {} });
  if (seed % 3 === 1) {
    const kept = Object.entries(layout.steps as JsonObject).filter((_, i) => i % 2 === 1);
    return withGuideLayout(read, { steps: Object.fromEntries(kept.length > 0 ? kept : Object.entries(layout.steps as JsonObject).slice(0, 1)), fields: {} });
  }
  return read;
}

function withGuideLayout(document: JsonObject, layout: JsonObject): JsonObject {
  const [first, ...rest] = document.flowGuides as JsonObject[];
  return { ...document, flowGuides: [{ ...first!, layout }, ...rest] };
}

/**
 * The document as the canvas draws it: every form at its drawn place (stored or default), and the
 * field places kept only where both documents keep one, which must then agree; the read-back writes
 * every form's, a command those of the forms it changed.
 */
function asDrawn(document: JsonObject, other: JsonObject): JsonObject {
  const guides = (document.flowGuides as JsonObject[]).map((guide, i) => {
    if (i > 0) return guide;
    const layout = (guide.layout ?? {}) as JsonObject;
    const stored = (layout.steps ?? {}) as JsonObject;
    const places: JsonObject = {};
    (guide.steps as JsonObject[]).forEach((step, index) => {
      if (step.op === "collect-fields" && typeof step.id === "string") places[step.id] = stored[step.id] ?? defaultFormPosition(index);
    });
    const theirs = (((other.flowGuides as JsonObject[])[0]!.layout ?? {}) as JsonObject).fields as JsonObject | undefined;
    const fields = Object.fromEntries(Object.entries((layout.fields ?? {}) as JsonObject).filter(([id]) => theirs !== undefined && id in theirs));
    return { ...guide, layout: { steps: places, fields } };
  });
  return { ...document, flowGuides: guides };
}

/** What the canvas draws of each form: its node, its rows, the edges at it. */
function drawings(document: JsonObject): Map<string, string> {
  const graph = documentToFlowGraph(document);
  const out = new Map<string, string>();
  for (const node of graph.nodes.filter((n) => n.kind === "step")) {
    const rows = graph.nodes.filter((n) => n.parentId === node.id);
    const edges = graph.edges.filter((e) => e.from === node.id || e.to === node.id).map((e) => JSON.stringify(e)).sort();
    out.set(node.id, JSON.stringify([node, rows, edges]));
  }
  return out;
}

function formsDrawnOtherwise(before: JsonObject, after: JsonObject): string[] {
  const [a, b] = [drawings(before), drawings(after)];
  return [...new Set([...a.keys(), ...b.keys()])].filter((id) => a.get(id) !== b.get(id));
}

test.each(Array.from({ length: 120 }, (_, seed) => seed + 1))("gestures on generated guide %i: command and read-back agree", (seed) => {
  // The canvas normalises every document it is given before it draws it.
  const start = normalizeFlowGuides(generatedDocument(seed)) as JsonObject;
  loadFlowGraph(byCells.graph, documentToFlowGraph(start));
  // The canvas stores its first read-back before any gesture, and normalises that in turn; opened
  // again later, it has the cached positions of it.
  let document = opened(normalizeFlowGuides(readBack(byCells.graph, start)) as JsonObject, seed);
  loadFlowGraph(byCells.graph, documentToFlowGraph(document));
  loadFlowGraph(byCommand.graph, documentToFlowGraph(document));
  const first = document;
  const random = seededRandom(seed * 7919);
  for (let step = 0; step < 8; step++) {
    const gesture = randomGesture(byCells.graph, random, step);
    if (!gesture) continue;
    // The cells stay as the gesture leaves them, as on the canvas, which shows a command's document
    // on them without drawing them again.
    const command = gesture(byCells.graph, document);
    const name = `${command?.name ?? "a refused gesture"} at step ${step}`;
    // The host's Delete key is its own edit; every other gesture is a commit of the canvas.
    const outcome = command ? execute(document, command, undefined, command.name === "removeForm" ? "host" : "canvas") : { document, changed: { forms: [], fields: [] } };
    const { document: next, changed, ruled } = outcome;
    const undrawn = UNDRAWN.has(command?.name ?? "");
    // The canvas patches the forms of a change it did not draw, and what the rules kept past a gesture.
    if (undrawn) showFlowGraph(byCells.graph, documentToFlowGraph(next), changed.forms);
    else if (ruled && ruled.forms.length > 0) showFlowGraph(byCells.graph, documentToFlowGraph(next), ruled.forms);
    // The cells read back, as the canvas stored them, then normalised, as the canvas handed them back.
    const read = normalizeFlowGuides(readBack(byCells.graph, undrawn ? next : document)) as JsonObject;
    expect(inEdgeOrder(asDrawn(next, read)), name).toEqual(inEdgeOrder(asDrawn(read, next)));
    expect(sameJsonText(normalizeFlowGuides(next).flowGuides, next.flowGuides), `${name} leaves normal form`).toBe(true);
    for (const id of formsDrawnOtherwise(document, next)) expect(changed.forms, `${name} names ${id}`).toContain(id);
    document = next;
    // The canvas draws the roles of the document it stores on its forms' chips, and on the forms;
    // what the host's Delete key does reaches it as a document whose changed forms it patches.
    syncRoleChips(byCells.graph, document, undefined, null);
    if (command?.name === "removeForm") showFlowGraph(byCells.graph, documentToFlowGraph(document), changed.forms);
    // The cells of the changed forms alone, patched from the command's document, are those a whole
    // load of it makes.
    showFlowGraph(byCommand.graph, documentToFlowGraph(document), changed.forms);
    loadFlowGraph(whole.graph, documentToFlowGraph(document));
    expect(exportFlowGraph(byCommand.graph, document, undefined), `cells after ${name}`).toEqual(exportFlowGraph(whole.graph, document, undefined));
  }
  // Undone back to the start: every form drawn otherwise is named, and the patched cells are a whole load's.
  const undone = execute(document, restoreDocument(first));
  expect(asDrawn(undone.document, first)).toEqual(asDrawn(first, undone.document));
  for (const id of formsDrawnOtherwise(document, first)) expect(undone.changed.forms).toContain(id);
  showFlowGraph(byCommand.graph, documentToFlowGraph(first), undone.changed.forms);
  loadFlowGraph(whole.graph, documentToFlowGraph(first));
  expect(exportFlowGraph(byCommand.graph, first, undefined)).toEqual(exportFlowGraph(whole.graph, first, undefined));
});

test.each([
  { shows: [], want: { p1: [], p2: ["a"] } },
  { shows: ["a"], want: { p1: [], p2: ["a"] } },
])("a projection dropped on a Publish form showing $shows moves its field there, once", ({ shows, want }) => {
  const guide: JsonObject = {
    id: "main",
    roles: ["Starter"],
    steps: [
      { op: "collect-fields", id: "f", label: "Form", fields: ["a"], role: "Starter" },
      { op: "collect-fields", id: "p1", label: "Publish", fields: ["a"], publish: true },
      { op: "collect-fields", id: "p2", label: "Publish 2", fields: shows, publish: true },
    ],
    edges: [],
    layout: { steps: { f: { x: 0, y: 0 }, p1: { x: 400, y: 0 }, p2: { x: 800, y: 0 } }, fields: { a: { stepId: "f", order: 0 } } },
  };
  const opened = normalizeFlowGuides({ id: "d", fields: [{ fieldId: "a", label: "A" }], flowGuides: [guide] }) as JsonObject;
  loadFlowGraph(byCells.graph, documentToFlowGraph(opened));
  const document = readBack(byCells.graph, opened);
  const projection = byCells.graph.getNodes().find((n) => dataOf(n).logicalId === "field-proj:p1:a")!;
  const command = dropRowAt(byCells.graph, document, projection, { x: 812, y: 80 })!;
  const next = execute(document, command, undefined, "canvas").document;
  const fieldsOf = (id: string) => ((next.flowGuides as JsonObject[])[0]!.steps as JsonObject[]).find((s) => s.id === id)!.fields;
  expect({ p1: fieldsOf("p1"), p2: fieldsOf("p2") }).toEqual(want);
  expect(next).toEqual(readBack(byCells.graph, document));
});

test("an edge's end moved off the form made for it takes that form away, from the document and the cells", () => {
  const guide: JsonObject = {
    id: "main",
    roles: ["Starter"],
    steps: [
      { op: "collect-fields", id: "a", label: "A", fields: [], role: "Starter" },
      { op: "collect-fields", id: "b", label: "B", fields: [], role: "Starter" },
    ],
    edges: [],
    layout: { steps: { a: { x: 0, y: 0 }, b: { x: 400, y: 0 } }, fields: {} },
  };
  let document = normalizeFlowGuides({ id: "d", fields: [], flowGuides: [guide] }) as JsonObject;
  loadFlowGraph(byCells.graph, documentToFlowGraph(document));
  const g = byCells.graph;
  const edge = g.addEdge({ shape: "edge", zIndex: 0, source: { cell: String(formOf(g, "a").id), port: "right" }, target: { x: 300, y: 600 }, data: { kind: "always" } });
  expect(validateNewEdge(g, edge)).toBe(true);
  document = execute(document, connectCommand(g, document, undefined, edge)!, undefined, "canvas").document;
  const made = dataOf(edgeTargetForm(g, edge)).logicalId!;
  expect(((document.flowGuides as JsonObject[])[0]!.steps as JsonObject[]).map((s) => s.label)).toEqual(["A", "B", "Unnamed-Form-1"]);
  const command = moveEdgeEndOnto(g, document, undefined, edge, { source: formOf(g, "a"), target: formOf(g, "b") }, { from: "a", to: made, kind: "always" })!;
  const next = execute(document, command, undefined, "canvas").document;
  expect(((next.flowGuides as JsonObject[])[0]!.steps as JsonObject[]).map((s) => s.id)).toEqual(["a", "b"]);
  expect(findForm(g, made)).toBeUndefined();
  expect(next).toEqual(readBack(g, document));
});

test("a card dropped on a Publish form stays in its own form when the document keeps no field places", () => {
  // Opened with cached positions only, as every carried definition is from its second opening on.
  const guide: JsonObject = {
    id: "main",
    roles: ["Starter"],
    steps: [
      { op: "collect-fields", id: "f", label: "Form", fields: ["a", "b"], role: "Starter" },
      { op: "collect-fields", id: "p", label: "Publish", fields: [], publish: true },
    ],
    edges: [],
    layout: { steps: { f: { x: 0, y: 0 }, p: { x: 400, y: 0 } }, fields: {} },
  };
  const document = normalizeFlowGuides({ id: "d", fields: ["a", "b"].map((fieldId) => ({ fieldId, label: fieldId })), flowGuides: [guide] }) as JsonObject;
  loadFlowGraph(byCells.graph, documentToFlowGraph(document));
  const card = byCells.graph.getNodes().find((n) => dataOf(n).fieldId === "b" && kindOf(n) === "field")!;
  const next = execute(document, dropRowAt(byCells.graph, document, card, { x: 412, y: 40 })!, undefined, "canvas").document;
  const steps = ((next.flowGuides as JsonObject[])[0]!.steps as JsonObject[]).map((s) => [s.id, s.fields]);
  expect(steps).toEqual([
    ["f", ["a", "b"]],
    ["p", ["b"]],
  ]);
});
