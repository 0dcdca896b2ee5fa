import { describe, expect, it } from "vitest";
import type { JsonObject } from "./json.ts";
import {
  addPrefill,
  addShowRef,
  chooseKnownProcess,
  cleanKnownRef,
  CUSTOM_PUBLISHED,
  formBoxOptions,
  formRows,
  knownRefKey,
  knownRefLabel,
  moveFormRow,
  newKnownRef,
  prefillRowLabel,
  removePrefill,
  removeShowRef,
  showRowLabel,
  triggeredDefinitionIds,
} from "./known-values.ts";

const self = (field: string, extra: JsonObject = {}) => ({ process: "self", flow: "*", field, freshness: "copied", ...extra });
const earlier = (field: string) => ({ process: "precededBy", flow: "*", field, freshness: "copied" });

describe("formRows", () => {
  const box = { fields: ["a", "b"], show: [self("c"), earlier("d")] };
  const rows = (b: object) => formRows(b).map((r) => `${r.fieldId}:${r.mode}`);

  it.each([
    [box, ["c:show", "a:edit", "b:edit"]],
    [{ ...box, layoutOrder: ["b", "c"] }, ["b:edit", "c:show", "a:edit"]],
    [{ ...box, layoutOrder: ["zz", "a", "a"] }, ["a:edit", "b:edit", "c:show"]],
    [{ fields: ["a"], show: [self("a"), self("c"), self("c", { freshness: "live" })] }, ["c:show", "a:edit"]],
  ])("of %o are %o", (b, expected) => {
    expect(rows(b)).toEqual(expected);
  });
});

describe("references", () => {
  it("treats a blank flow and * as the same reference and cleans with defaults", () => {
    expect(knownRefKey(self("a", { flow: " " }))).toBe(knownRefKey(self("a")));
    expect(knownRefKey(self("a", { freshness: "live" }))).not.toBe(knownRefKey(self("a")));
    expect(cleanKnownRef({ process: " ", flow: "", field: " a ", path: " ", freshness: "stale" })).toEqual(self("a"));
    expect(Object.keys(cleanKnownRef({ field: "a", path: " p " }))).toEqual(["process", "flow", "field", "path", "freshness"]);
    expect(newKnownRef()).toEqual(self(""));
  });

  it("switches processes as the known-value editor does", () => {
    const ref = { ...newKnownRef(), flow: "form-1", field: "x" };
    expect(chooseKnownProcess(ref, CUSTOM_PUBLISHED)).toMatchObject({ process: "", flow: "*" });
    expect(chooseKnownProcess(ref, "precededBy")).toMatchObject({ process: "precededBy", flow: "*" });
    expect(chooseKnownProcess(ref, "self")).toMatchObject({ process: "self", flow: "form-1" });
  });

  it("labels rows and references", () => {
    expect(showRowLabel(self("qty", { freshness: "live" }), " Quantity ")).toBe("Show · Quantity (live)");
    expect(showRowLabel({})).toBe("Show · field (copied)");
    expect(prefillRowLabel({ target: "t", from: self("s") }, undefined, "Source")).toBe("Prefill · t ← Source");
    expect(prefillRowLabel({})).toBe("Prefill · field ← value");
    const guide: JsonObject = { steps: [{ op: "collect-fields", id: "f1", label: " Order " }, { op: "collect-fields", id: "f2" }] };
    const document = { fields: [{ fieldId: "qty", label: "Quantity" }] };
    expect(knownRefLabel(self("qty", { flow: "f1" }), formBoxOptions(guide), document)).toBe(
      "This process · Order · Quantity (copied)",
    );
    expect(knownRefLabel({ ...earlier("zz"), flow: "" }, [], document)).toBe("Previous process · Any / field bag · zz (copied)");
    expect(knownRefLabel({ process: "@a/b@1.0.0", flow: "f9", field: "x", freshness: "live" }, [], document)).toBe(
      "@a/b@1.0.0 · f9 · x (live)",
    );
  });

  it("lists triggered definitions once, in step order", () => {
    const guide = {
      steps: [
        { op: "collect-fields", id: "a", triggers: [{ definitionId: " @a/x@1.0.0 " }, { definitionId: "" }] },
        { op: "collect-fields", id: "b", triggers: [{ definitionId: "@a/y@1.0.0" }, { definitionId: "@a/x@1.0.0" }] },
      ],
    };
    expect(triggeredDefinitionIds(guide)).toEqual(["@a/x@1.0.0", "@a/y@1.0.0"]);
  });
});

const documentWith = (box: JsonObject): JsonObject => ({
  flowGuides: [{ id: "g", steps: [{ op: "collect-fields", id: "f", ...box }, { op: "collect-fields", id: "p", label: "Publish" }] }],
});
const boxOf = (d: JsonObject) => ((d.flowGuides as JsonObject[])[0]?.steps as JsonObject[])[0] as JsonObject;

describe("show and prefill operations", () => {
  const start = documentWith({ fields: ["a", "b"] });

  it("refuses what changes nothing and returns the very document", () => {
    const shown = addShowRef(start, "f", self("c"));
    expect.soft(addShowRef(start, "f", self("a"))).toBe(start);
    expect.soft(addShowRef(shown, "f", self("c"))).toBe(shown);
    expect.soft(addShowRef(start, "f", self(" "))).toBe(start);
    expect.soft(addShowRef(start, "p", self("c"))).toBe(start);
    expect.soft(addShowRef(start, "nope", self("c"))).toBe(start);
    expect.soft(addShowRef(start, "f", self("c"), "other-guide")).toBe(start);
    expect.soft(removeShowRef(start, "f", 0)).toBe(start);
    expect.soft(addPrefill(start, "f", { target: "zz", from: self("c") })).toBe(start);
    const prefilled = addPrefill(start, "f", { target: "a", from: self("c") });
    expect.soft(addPrefill(prefilled, "f", { target: " a ", from: self("d") })).toBe(prefilled);
    expect.soft(removePrefill(prefilled, "f", 1)).toBe(prefilled);
    expect.soft(moveFormRow(start, "f", "a", -1)).toBe(start);
    expect.soft(moveFormRow(start, "f", "zz", 1)).toBe(start);
  });

  it("adds and removes show entries with the row order following", () => {
    const shown = addShowRef(start, "f", { process: "self", flow: "", field: " c " });
    expect(boxOf(shown)).toMatchObject({ show: [self("c")], layoutOrder: ["c", "a", "b"] });
    const removed = removeShowRef(shown, "f", 0);
    expect(boxOf(removed)).toEqual({ op: "collect-fields", id: "f", fields: ["a", "b"], layoutOrder: ["a", "b"] });
  });

  it("adds a prefill only for the FormBox's own field and keeps onlyIfEmpty only when false", () => {
    const once = addPrefill(start, "f", { target: " a ", from: earlier("x"), onlyIfEmpty: true });
    expect(boxOf(once).prefill).toEqual([{ target: "a", from: earlier("x") }]);
    const kept = addPrefill(start, "f", { target: "b", from: earlier("x"), onlyIfEmpty: false });
    expect(boxOf(kept).prefill).toEqual([{ target: "b", from: earlier("x"), onlyIfEmpty: false }]);
    expect(boxOf(removePrefill(once, "f", 0))).not.toHaveProperty("prefill");
  });

  it("moves an edit row above a show row, reordering fields, show and layoutOrder together", () => {
    const document = documentWith({ fields: ["a", "b"], show: [earlier("x"), self("c"), self("d")], layoutOrder: ["c", "d", "a", "b"] });
    const moved = boxOf(moveFormRow(document, "f", "a", -1));
    expect(moved).toMatchObject({
      fields: ["a", "b"],
      show: [self("c"), self("d"), earlier("x")],
      layoutOrder: ["c", "a", "d", "b"],
    });
    const down = boxOf(moveFormRow(document, "f", "c", 1));
    expect(down).toMatchObject({ show: [self("d"), self("c"), earlier("x")], layoutOrder: ["d", "c", "a", "b"] });
  });
});
