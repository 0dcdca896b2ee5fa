import { describe, expect, it } from "vitest";
import { changedBetween } from "./commands.ts";
import type { JsonObject } from "./json.ts";

const box = (id: string): JsonObject => ({ op: "collect-fields", id, label: id });
const edge = (from: string, to: string, kind = "always"): JsonObject => ({ from, to, kind });

function documentOf(steps: JsonObject[], edges: JsonObject[]): JsonObject {
  return { flowGuides: [{ id: "g", steps, edges }] };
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
