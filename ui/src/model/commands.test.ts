import { describe, expect, it } from "vitest";
import { changedBetween } from "./commands.ts";
import type { JsonObject } from "./json.ts";

const box = (id: string): JsonObject => ({ op: "collect-fields", id, label: id });
const edge = (from: string, to: string, kind = "always"): JsonObject => ({ from, to, kind });

function documentOf(steps: JsonObject[], edges: JsonObject[], positions: JsonObject = {}): JsonObject {
  return { flowGuides: [{ id: "g", steps, edges, layout: { steps: positions } }] };
}

describe("the forms two documents differ in", () => {
  const steps = ["a", "b", "c", "d", "e", "f"].map(box);
  const edges = [edge("a", "b"), edge("b", "c"), edge("c", "d"), edge("d", "e"), edge("e", "f")];
  const before = documentOf(steps, edges);
  const cases: [string, JsonObject[], string[]][] = [
    ["the same edges", edges, []],
    ["the same edges, copied", edges.map((e) => ({ ...e })), []],
    ["an edge added at the end", [...edges, edge("f", "a")], ["f", "a"]],
    ["an edge in the middle removed", edges.filter((_, i) => i !== 2), ["c", "d"]],
    ["an edge's kind switched", edges.map((e, i) => (i === 1 ? edge("b", "c", "choice") : e)), ["b", "c"]],
    ["a copy of an edge added", [...edges, edge("a", "b")], []],
    ["an edge near the start and one at the end removed", edges.slice(1, -1), ["a", "b", "e", "f"]],
    ["two edges listed the other way round", [edges[1]!, edges[0]!, ...edges.slice(2)], []],
  ];
  it.each(cases)("%s", (_, next, forms) => {
    const changed = changedBetween(before, documentOf(steps, next));
    expect([...changed.forms].sort()).toEqual([...forms].sort());
  });
});

describe("the forms whose positions differ", () => {
  const steps = ["a", "b", "c"].map(box);
  const positions: JsonObject = { a: { x: 0, y: 0 }, b: { x: 100, y: 0 }, c: { x: 200, y: 0 }, gone: { x: 0, y: 0 } };
  const before = documentOf(steps, [], positions);
  const cases: [string, JsonObject, string[]][] = [
    ["the same positions, copied", { ...positions }, []],
    ["a form moved", { ...positions, b: { x: 120, y: 0 } }, ["b"]],
    ["a form's position dropped", { a: positions.a!, c: positions.c!, gone: positions.gone! }, ["b"]],
    ["a position of no form changed", { ...positions, gone: { x: 5, y: 5 } }, []],
    ["a position named after the objects' prototype", { ...JSON.parse(`{"__proto__": {"x": 1, "y": 1}}`), a: positions.a! }, ["b", "c"]],
  ];
  it.each(cases)("%s", (_, next, forms) => {
    const changed = changedBetween(before, documentOf(steps, [], next));
    expect([...changed.forms].sort()).toEqual(forms);
  });
});
