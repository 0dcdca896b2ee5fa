import { describe, expect, it } from "vitest";
import { drawnChanges } from "./drawn-changes.ts";
import type { JsonObject } from "./json.ts";

const box = (id: string): JsonObject => ({ op: "collect-fields", id, label: id });
const edge = (from: string, to: string, kind = "always"): JsonObject => ({ from, to, kind });

function documentOf(steps: JsonObject[], edges: JsonObject[], positions: JsonObject = {}, fields: JsonObject[] = []): JsonObject {
  return { fields, flowGuides: [{ id: "g", steps, edges, layout: { steps: positions } }] };
}

const sorted = (ids: readonly string[]) => [...ids].sort();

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
    const changed = drawnChanges(before, documentOf(steps, next));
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
    const changed = drawnChanges(before, documentOf(steps, [], next));
    expect([...changed.forms].sort()).toEqual(forms);
  });
});

describe("the forms whose boxes or drawn places differ", () => {
  const withFields = (id: string, fields: string[]): JsonObject => ({ ...box(id), fields });
  const steps = [withFields("a", ["x"]), withFields("b", ["y"]), box("c"), box("d")];
  // Only a is placed by the document; the others stand at the default place of their step index.
  const before = documentOf(steps, [], { a: { x: 0, y: 0 } }, [{ fieldId: "x", label: "X" }, { fieldId: "y", label: "Y" }]);
  const cases: [string, JsonObject, string[]][] = [
    ["every step copied", documentOf(steps.map((s) => ({ ...s })), [], { a: { x: 0, y: 0 } }, [{ fieldId: "x", label: "X" }, { fieldId: "y", label: "Y" }]), []],
    ["a form renamed", documentOf([steps[0]!, { ...box("b"), fields: ["y"], label: "B!" }, steps[2]!, steps[3]!], [], { a: { x: 0, y: 0 } }), ["b"]],
    // The forms after it move up a default place; a keeps its stored one.
    ["an earlier form removed", documentOf([steps[0]!, steps[2]!, steps[3]!], [], { a: { x: 0, y: 0 } }), ["b", "c", "d"]],
    ["a form added before the last", documentOf([steps[0]!, steps[1]!, steps[2]!, box("n"), steps[3]!], [], { a: { x: 0, y: 0 } }), ["n", "d"]],
    ["a field moved to another form", documentOf([withFields("a", []), steps[1]!, withFields("c", ["x"]), steps[3]!], [], { a: { x: 0, y: 0 } }), ["a", "c"]],
  ];
  it.each(cases)("%s", (_, next, forms) => {
    const fieldsKept = { ...next, fields: before.fields! };
    expect(sorted(drawnChanges(before, fieldsKept).forms)).toEqual(sorted(forms));
  });

  it("a field renamed changes the forms whose rows show it", () => {
    const next = { ...before, fields: [{ fieldId: "x", label: "X2" }, { fieldId: "y", label: "Y" }] };
    expect(drawnChanges(before, next)).toEqual({ forms: ["a"], fields: ["x"] });
  });

  it("a field listed by two forms: the second draws its row once the first lets it go", () => {
    const shared = documentOf([withFields("a", ["x"]), withFields("b", ["x"]), box("c")], [], {});
    const next = documentOf([withFields("a", []), withFields("b", ["x"]), box("c")], [], {});
    expect(sorted(drawnChanges(shared, next).forms)).toEqual(["a", "b"]);
  });
});
