import { describe, expect, it } from "vitest";
import type { JsonObject } from "../../model/json.ts";
import { addRolePair, changeRolePair, chooseInspectorView, parseCountInput } from "./inspector-rules.ts";

const doc: JsonObject = {
  id: "@a/b@1.0.0",
  flowGuides: [{ id: "main", steps: [{ op: "collect-fields", id: "a" }, { op: "decide-next-step", id: "d" }], edges: [] }],
};
const none = { form: null, outBadge: null, inBadge: null, role: null };

describe("inspector view choice", () => {
  it.each([
    ["role first", { ...none, role: "Clerk", form: "a" }, { kind: "role", role: "Clerk" }],
    ["a badge of a missing form falls through", { ...none, outBadge: "gone", inBadge: "a" }, { kind: "incoming", formId: "a" }],
    ["outgoing badge", { ...none, outBadge: "a" }, { kind: "outgoing", formId: "a" }],
    ["a selected step of another op", { ...none, form: "d" }, { kind: "definition" }],
    ["form", { ...none, form: "a" }, { kind: "form", formId: "a" }],
  ])("%s", (_name, selection, view) => {
    expect(chooseInspectorView(doc, "main", selection)).toEqual(view);
  });

  it("without a guide only the definition view is shown", () => {
    expect(chooseInspectorView({ id: "x" }, undefined, { ...none, role: "Clerk", outBadge: "a" })).toEqual({ kind: "definition" });
  });
});

describe("count inputs", () => {
  it.each([
    ["3", 3],
    ["", 0],
    ["0", 0],
    ["1.5", undefined],
    ["1e400", undefined],
    ["abc", undefined],
  ])("%j reads as %j", (text, value) => {
    expect(parseCountInput(text)).toBe(value);
  });
});

describe("incompatible roles", () => {
  it("adds the first two candidates once, sorted", () => {
    const once = addRolePair([], ["Sales", "Clerk", "Boss"]);
    expect(once).toEqual([{ a: "Clerk", b: "Sales" }]);
    expect(addRolePair(once, ["Sales", "Clerk", "Boss"])).toBe(once);
    expect(addRolePair([], ["Solo"])).toEqual([]);
  });

  it("keeps a degenerate edit in place and otherwise normalises and drops duplicates", () => {
    const pairs = [{ a: "Clerk", b: "Sales" }, { a: "Boss", b: "Clerk" }];
    expect(changeRolePair(pairs, 1, "a", "Clerk")).toEqual([{ a: "Clerk", b: "Sales" }, { a: "Clerk", b: "Clerk" }]);
    expect(changeRolePair(pairs, 1, "a", "Sales")).toEqual([{ a: "Clerk", b: "Sales" }]);
    expect(changeRolePair(pairs, 0, "a", "Zed")).toEqual([{ a: "Sales", b: "Zed" }, { a: "Boss", b: "Clerk" }]);
  });
});
