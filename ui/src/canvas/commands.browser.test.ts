// The commands against the canvas's own read-back: random gestures on generated guides, each made
// once as a command on the document and once on the cells read back with flowGraphToDocument, must
// give the same document, and the cells patched from the command's document must be those a whole
// load of the read-back makes.
import type { Graph, Node } from "@antv/x6";
import { afterAll, expect, test } from "vitest";
import { cellId, graphIdPrefix } from "./cell-ids.ts";
import { showFlowGraph } from "./cell-patch.ts";
import { writeFormTitle } from "./cell-text.ts";
import { findForm, formNodes, dataOf } from "./cells.ts";
import { exportFlowGraph } from "./export-graph.ts";
import { createEdgeCell } from "./form-cells.ts";
import { loadFlowGraph } from "./load-graph.ts";
import { documentToFlowGraph, flowGraphToDocument, type JsonObject } from "./model.ts";
import { makeTestGraph } from "./test-graph.ts";
import { connectForms, execute, moveForm, removeForm, renameForm, restoreDocument, type Command } from "../model/commands.ts";
import { generatedDocument, seededRandom } from "../testing/generated-guides.ts";

const byCommand = makeTestGraph();
const byCells = makeTestGraph();
afterAll(() => {
  byCommand.dispose();
  byCells.dispose();
});

interface Gesture {
  command: Command;
  /** The same gesture made on the cells, as the user's pointer makes it. */
  onCells(graph: Graph): void;
}

const formOf = (graph: Graph, id: string): Node => findForm(graph, id)!;

function randomGesture(graph: Graph, random: () => number, step: number): Gesture | undefined {
  const ids = formNodes(graph).map((form) => dataOf(form).logicalId!);
  if (ids.length === 0) return undefined;
  const pick = () => ids[Math.floor(random() * ids.length)]!;
  const id = pick();
  const kind = Math.floor(random() * 4);
  if (kind === 0) {
    const at = formOf(graph, id).getPosition();
    const [x, y] = [at.x + Math.round(random() * 200) - 100, at.y + Math.round(random() * 200) - 100];
    return { command: moveForm(id, x, y), onCells: (g) => formOf(g, id).position(x, y, { deep: true }) };
  }
  if (kind === 1) {
    const name = `Renamed ${step}`;
    return { command: renameForm(id, name), onCells: (g) => writeFormTitle(g, formOf(g, id), name) };
  }
  if (kind === 2) {
    const to = pick();
    const edgeKind = to === id || random() < 0.5 ? "choice" : "always";
    return {
      command: connectForms(id, to, edgeKind),
      onCells: (g) => {
        const source = formOf(g, id);
        const target = formOf(g, to);
        const taken = g.getEdges().some((e) => dataOf(e).fromLogicalId === id && dataOf(e).toLogicalId === to);
        // The canvas refuses a second edge between the same forms, and a loop that is not a choice.
        if (taken || (id === to && edgeKind !== "choice")) return;
        const logicalId = `e-${id}-${to}-${edgeKind}`;
        g.addEdge(createEdgeCell(g, { id: cellId(graphIdPrefix(g), logicalId), source: String(source.id), target: String(target.id), edge: { id: logicalId, from: id, to, kind: edgeKind } }));
      },
    };
  }
  // A form goes with every edge that names it, those drawn to a chip of it among them.
  const removeWithEdges = (g: Graph) => {
    g.removeCells(g.getEdges().filter((e) => dataOf(e).fromLogicalId === id || dataOf(e).toLogicalId === id));
    g.removeCell(formOf(g, id));
  };
  return { command: removeForm(id), onCells: removeWithEdges };
}

const readBack = (graph: Graph, document: JsonObject) => flowGraphToDocument(document, exportFlowGraph(graph, document, undefined));

test.each(Array.from({ length: 60 }, (_, seed) => seed + 1))("gestures on generated guide %i: command and read-back agree", (seed) => {
  const start = generatedDocument(seed);
  loadFlowGraph(byCells.graph, documentToFlowGraph(start));
  // The canvas stores its first read-back before any gesture: that document is in normal form.
  let document = readBack(byCells.graph, start);
  loadFlowGraph(byCells.graph, documentToFlowGraph(document));
  loadFlowGraph(byCommand.graph, documentToFlowGraph(document));
  const first = document;
  const random = seededRandom(seed * 7919);
  for (let step = 0; step < 6; step++) {
    const gesture = randomGesture(byCells.graph, random, step);
    if (!gesture) break;
    const { document: next, changed } = execute(document, gesture.command);
    gesture.onCells(byCells.graph);
    const read = readBack(byCells.graph, document);
    expect(next, `${gesture.command.name} at step ${step}`).toEqual(read);
    if (next !== document) expect(changed.forms.length + changed.fields.length).toBeGreaterThan(0);
    document = next;
    // The cells of the changed forms alone, patched from the command's document, are those a whole
    // load of the read-back makes.
    showFlowGraph(byCommand.graph, documentToFlowGraph(document), changed.forms);
    loadFlowGraph(byCells.graph, documentToFlowGraph(read));
    expect(exportFlowGraph(byCommand.graph, document, undefined), `cells after ${gesture.command.name}`).toEqual(exportFlowGraph(byCells.graph, read, undefined));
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
  loadFlowGraph(byCells.graph, documentToFlowGraph(first));
  expect(exportFlowGraph(byCommand.graph, first, undefined)).toEqual(exportFlowGraph(byCells.graph, first, undefined));
});

function stepById(document: JsonObject, id: string): unknown {
  const guide = (document.flowGuides as JsonObject[])[0]!;
  return [(guide.steps as JsonObject[]).find((s) => s.id === id), ((guide.layout as JsonObject).steps as JsonObject)[id]];
}
