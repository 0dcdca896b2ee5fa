import { describe, expect, it } from "vitest";
import { execute, removeForm, renameForm } from "./commands.ts";
import { switchEdgeKind } from "./commands/edges.ts";
import { documentToFlowGraph, flowGraphToDocument } from "./flow-graph.ts";
import type { JsonObject } from "./json.ts";
import { normalizeFlowGuides } from "./normalize.ts";

const form = (id: string, more: JsonObject = {}): JsonObject => ({ op: "collect-fields", id, label: id.toUpperCase(), fields: [], role: "Starter", ...more });

function documentOf(steps: JsonObject[], edges: JsonObject[] = [], layout?: JsonObject): JsonObject {
  const fields = ["a", "b"].map((fieldId) => ({ fieldId, label: fieldId.toUpperCase() }));
  return normalizeFlowGuides({ id: "d", fields, flowGuides: [{ id: "main", roles: ["Starter"], steps, edges, ...(layout ? { layout } : {}) }] });
}

const stepsOf = (document: JsonObject) => ((document.flowGuides as JsonObject[])[0]!.steps as JsonObject[]);
const stepOf = (document: JsonObject, id: string) => stepsOf(document).find((s) => s.id === id)!;
/** What the canvas stores when it reads the document's guide back. */
const readBack = (document: JsonObject) => normalizeFlowGuides(flowGraphToDocument(document, documentToFlowGraph(document)));

describe("every edit's outcome keeps the document's rules", () => {
  it.each([
    ["Unpublish", { label: "Unpublish", fields: [], unpublish: true }],
    ["Unpublish old", { label: "Unpublish old", fields: [], unpublish: true }],
    ["Publish 2", { label: "Publish 2", fields: ["a"], publish: true }],
  ])("a form titled %j becomes that kind of step, as it is drawn", (title, want) => {
    const document = readBack(documentOf([form("f"), form("b", { fields: ["a"] })], [], { steps: { f: { x: 0, y: 0 }, b: { x: 400, y: 0 } }, fields: {} }));
    // The canvas's title editor commits what reading the canvas back stores; the Inspector's name
    // field gives the same step, in normal form.
    const next = execute(document, renameForm("b", title), undefined, "canvas").document;
    expect(stepOf(next, "b")).toMatchObject(want);
    expect(next).toEqual(readBack(next));
    const byHost = execute(document, renameForm("b", title)).document;
    expect(stepOf(byHost, "b")).toMatchObject(want);
    expect(JSON.stringify(normalizeFlowGuides(byHost).flowGuides)).toBe(JSON.stringify(byHost.flowGuides));
  });

  it("removing a form leaves the forms after it where they were drawn", () => {
    // Only the first form has a stored place: the others stand at the default places of their index.
    const document = documentOf([form("a"), form("b"), form("c"), form("d")], [], { steps: { a: { x: 0, y: 0 } }, fields: {} });
    const placesOf = (d: JsonObject) => documentToFlowGraph(d).nodes.filter((n) => n.kind === "step").map((n) => [n.id, n.x, n.y]);
    const outcome = execute(document, removeForm("b"));
    expect(placesOf(outcome.document)).toEqual(placesOf(document).filter(([id]) => id !== "b"));
    expect(outcome.changed.forms).toEqual(["b"]);
  });

  it.each([
    ["to choice", "always", "choice"],
    ["to always", "choice", "always"],
  ] as const)("an edge switched %s leaves its forms' bounds as reading the canvas back writes them", (_, was, kind) => {
    const edges = [
      { from: "a", to: "b", kind: "always" },
      { from: "a", to: "c", kind: was },
      { from: "a", to: "d", kind: "choice" },
    ];
    // Bounds as a hand-written document may hold them, out of line with the paths.
    const document = documentOf([form("a", { chooseMin: 0, chooseMax: 9 }), form("b"), form("c"), form("d")], edges, { steps: {}, fields: {} });
    const next = execute(document, switchEdgeKind("a", "c", kind), undefined, "canvas").document;
    expect(next).not.toBe(document);
    expect(stepsOf(next)).toEqual(stepsOf(readBack(next)));
  });
});
