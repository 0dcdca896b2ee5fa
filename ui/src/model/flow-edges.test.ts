import { describe, expect, it } from "vitest";
import { clearBoundsIfSingleOut, dedupeEdges, edgesBetweenForms } from "./flow-edges.ts";
import type { JsonObject } from "./json.ts";

const edge = (from: string, to: string, kind: string, extra: JsonObject = {}) => ({ from, to, kind, ...extra });

describe("dedupeEdges", () => {
  it.each([
    ["always then choice", [edge("a", "b", "always"), edge("a", "b", "choice")], [edge("a", "b", "choice")]],
    ["choice then always", [edge("a", "b", "choice"), edge("a", "b", "always")], [edge("a", "b", "choice")]],
    ["first of one kind wins", [edge("a", "b", "always", { label: "1" }), edge("a", "b", "always", { label: "2" })], [edge("a", "b", "always", { label: "1" })]],
    ["pairs are ordered", [edge("a", "b", "always"), edge("b", "a", "always")], [edge("a", "b", "always"), edge("b", "a", "always")]],
    ["a replacing choice keeps the pair's place", [edge("a", "b", "always"), edge("c", "d", "always"), edge("a", "b", "choice")], [edge("a", "b", "choice"), edge("c", "d", "always")]],
    ["ends are needed", [{ from: "a" }, edge("", "b", "always"), null, edge("a", "b", "always")], [edge("a", "b", "always")]],
  ])("%s", (_, edges, expected) => {
    expect(dedupeEdges(edges)).toEqual(expected);
  });

  it("keeps only edges between the given FormBoxes", () => {
    expect(edgesBetweenForms([edge("a", "x", "always"), edge("a", "b", "always"), edge("", "", "always")], ["a", "b", ""])).toEqual([
      edge("a", "b", "always"),
    ]);
  });
});

describe("clearBoundsIfSingleOut", () => {
  const guide = (edges: JsonObject[]): JsonObject => ({
    steps: [
      { op: "collect-fields", id: "a", "choose-min": 1, chooseMax: 2 },
      { op: "collect-fields", id: "b" },
      { op: "collect-fields", id: "c" },
    ],
    edges,
  });

  it("drops the bounds, under any of their names, below two outgoing paths", () => {
    const out = clearBoundsIfSingleOut(guide([edge("a", "b", "always"), edge("a", "a", "choice")]), ["a"]);
    expect((out.steps as JsonObject[])[0]).toEqual({ op: "collect-fields", id: "a" });
  });

  it("returns the very guide with two paths or without bounds", () => {
    const two = guide([edge("a", "b", "always"), edge("a", "c", "choice")]);
    expect(clearBoundsIfSingleOut(two, ["a"])).toBe(two);
    const none = guide([]);
    expect(clearBoundsIfSingleOut(none, ["b"])).toBe(none);
  });
});
