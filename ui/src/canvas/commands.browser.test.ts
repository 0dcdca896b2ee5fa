// The commands against the canvas's own read-back: random gestures on generated guides, each made
// once as a command on the document and once on the cells read back with flowGraphToDocument, must
// give the same document, and the cells patched from the command's document must be those a whole
// load of the read-back makes.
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
import { execute, moveForm, removeForm, renameForm, restoreDocument, type Command } from "../model/commands.ts";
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
  const kind = Math.floor(random() * 7);
  if (kind === 0) {
    const at = formOf(graph, id).getPosition();
    const [x, y] = [at.x + Math.round(random() * 200) - 100, at.y + Math.round(random() * 200) - 100];
    return (g) => {
      formOf(g, id).position(x, y, { deep: true });
      return moveForm(id, x, y);
    };
  }
  if (kind === 1) {
    const name = `Renamed ${step}`;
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

test.each(Array.from({ length: 100 }, (_, seed) => seed + 1))("gestures on generated guide %i: command and read-back agree", (seed) => {
  // The canvas normalises every document it is given before it draws it.
  const start = normalizeFlowGuides(generatedDocument(seed)) as JsonObject;
  loadFlowGraph(byCells.graph, documentToFlowGraph(start));
  // The canvas stores its first read-back before any gesture, and normalises that in turn.
  let document = normalizeFlowGuides(readBack(byCells.graph, start)) as JsonObject;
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
    const { document: next, changed } = command ? execute(document, command) : { document, changed: { forms: [], fields: [] } };
    // The cells read back, as the canvas stored them, then normalised, as the canvas handed them back.
    const read = normalizeFlowGuides(readBack(byCells.graph, document)) as JsonObject;
    expect(inEdgeOrder(next), name).toEqual(inEdgeOrder(read));
    if (next !== document) expect(changed.forms.length + changed.fields.length).toBeGreaterThan(0);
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
  // Undone back to the start: every form that differs is named, and the patched cells are a whole load's.
  const undone = execute(document, restoreDocument(first));
  expect(undone.document).toBe(first);
  const formIds = (d: JsonObject) => new Set(documentToFlowGraph(d).nodes.filter((n) => n.kind === "step").map((n) => n.id));
  const differing = [...new Set([...formIds(first), ...formIds(document)])].filter(
    (id) => JSON.stringify(stepById(first, id)) !== JSON.stringify(stepById(document, id)),
  );
  for (const id of differing) expect(undone.changed.forms).toContain(id);
  showFlowGraph(byCommand.graph, documentToFlowGraph(first), undone.changed.forms);
  loadFlowGraph(whole.graph, documentToFlowGraph(first));
  expect(exportFlowGraph(byCommand.graph, first, undefined)).toEqual(exportFlowGraph(whole.graph, first, undefined));
});

function stepById(document: JsonObject, id: string): unknown {
  const guide = (document.flowGuides as JsonObject[])[0]!;
  return [(guide.steps as JsonObject[]).find((s) => s.id === id), ((guide.layout as JsonObject).steps as JsonObject)[id]];
}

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
  const next = execute(document, command).document;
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
  document = execute(document, connectCommand(g, document, undefined, edge)!).document;
  const made = dataOf(edgeTargetForm(g, edge)).logicalId!;
  expect(((document.flowGuides as JsonObject[])[0]!.steps as JsonObject[]).map((s) => s.label)).toEqual(["A", "B", "Unnamed-Form-1"]);
  const command = moveEdgeEndOnto(g, document, undefined, edge, { source: formOf(g, "a"), target: formOf(g, "b") }, { from: "a", to: made, kind: "always" })!;
  const next = execute(document, command).document;
  expect(((next.flowGuides as JsonObject[])[0]!.steps as JsonObject[]).map((s) => s.id)).toEqual(["a", "b"]);
  expect(findForm(g, made)).toBeUndefined();
  expect(next).toEqual(readBack(g, document));
});
