import { describe, expect, it } from "vitest";
import { createAutoLayout } from "./auto-layout.ts";
import { documentToFlowGraph, flowGraphToDocument } from "./flow-graph.ts";
import type { JsonObject } from "./json.ts";

const box = (id: string, extra: JsonObject = {}): JsonObject => ({ op: "collect-fields", id, ...extra });
const doc = (steps: JsonObject[], fields: JsonObject[] = []): JsonObject => ({
  id: "@a/thing@1.0.0",
  fields,
  flowGuides: [{ id: "main", roles: ["Starter", "Clerk"], steps, edges: [] }],
});
const guideOf = (document: JsonObject) => (document.flowGuides as JsonObject[])[0] as JsonObject;
const idsOf = (document: JsonObject) => (guideOf(document).steps as JsonObject[]).map((s) => s.id);
const roundTrip = (document: JsonObject) => flowGraphToDocument(document, documentToFlowGraph(document));

const fields = [{ fieldId: "x", label: "X" }, { fieldId: "y", label: "Y" }];
const self = (field: string) => ({ process: "self", flow: "*", field, freshness: "live" });

describe("an empty automatic form", () => {
  it.each<[string, JsonObject]>([
    ["a show row", { show: [self("x")] }],
    ["a prefill row", { prefill: [{ target: "x", from: self("y") }] }],
    ["a trigger", { triggers: [{ definitionId: "@a/next@1.0.0", mode: "wait" }] }],
    ["an assignment strategy", { assignmentStrategy: "round-robin" }],
    ["one under its older name", { "assignment-strategy": "round-robin" }],
    ["a role other than Starter", { role: "Clerk" }],
  ])("is kept when it holds %s", (_, extra) => {
    const out = roundTrip(doc([box("a", { label: "Review", fields: ["x"] }), box("e", { label: "Unnamed-Form-2", fields: [], ...extra })], fields));
    expect(idsOf(out)).toEqual(["a", "e"]);
  });

  it.each<[string, JsonObject]>([
    ["no role", {}],
    ["the role Starter", { role: " Starter " }],
    ["empty lists", { show: [], triggers: [] }],
  ])("is removed when it holds nothing of the user's: %s", (_, extra) => {
    const out = roundTrip(doc([box("a", { label: "Review", fields: ["x"] }), box("e", { label: "Unnamed-Form-2", ...extra })], fields));
    expect(idsOf(out)).toEqual(["a"]);
  });

  it("is removed when a card left it for empty canvas", () => {
    const document = doc([box("a", { label: "Unnamed-Form-1", fields: ["x"], role: "Starter" })], fields);
    const graph = documentToFlowGraph(document);
    const card = graph.nodes.find((n) => n.id === "field:x")!;
    const moved = { ...graph, nodes: graph.nodes.map((n) => (n === card ? { ...card, parentId: undefined, x: 600, y: 400 } : n)) };
    const steps = guideOf(flowGraphToDocument(document, moved)).steps as JsonObject[];
    expect(steps.map((s) => [s.label, s.fields])).toEqual([["Unnamed-Form-2", ["x"]]]);
  });

  it("that is the guide's only form survives a conversion and Auto layout", async () => {
    const fresh = doc([box("only", { label: "Unnamed-Form-1", fields: [], role: "Starter" })]);
    expect(idsOf(roundTrip(fresh))).toEqual(["only"]);
    expect(idsOf(flowGraphToDocument(fresh, await createAutoLayout()(documentToFlowGraph(fresh))))).toEqual(["only"]);
    const twoEmpty = doc([box("first", { label: "Unnamed-Form-1" }), box("second", { label: "Unnamed-Form-2" })]);
    expect(idsOf(roundTrip(twoEmpty))).toEqual(["first"]);
  });
});
