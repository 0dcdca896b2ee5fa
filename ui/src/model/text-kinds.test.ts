import { describe, expect, it } from "vitest";
import { defaultFormPosition, isAutoFormLabel, nextUnnamedFormLabel } from "./form-names.ts";
import { displayErrorText, rewriteTextKinds } from "./text-kinds.ts";

describe("rewriteTextKinds", () => {
  it("returns the very value when nothing is a text kind", () => {
    const document = { fields: [{ shape: { kind: "string" } }], kind: "textual", other: ["text"] };
    expect(rewriteTextKinds(document)).toBe(document);
  });

  it("copies only the changed branches", () => {
    const untouched = { shape: { kind: "integer" } };
    const document = { fields: [untouched, { shape: { kind: "record", fields: [{ kind: "text" }] } }] };
    const out = rewriteTextKinds(document);
    expect(out.fields[1]).toEqual({ shape: { kind: "record", fields: [{ kind: "string" }] } });
    expect(out.fields[0]).toBe(untouched);
    expect(JSON.stringify(document.fields[1])).toContain('"kind":"text"');
  });
});

describe("displayErrorText", () => {
  it.each([
    ["invalid type: expected `string`", "invalid type: expected `text`"],
    ["kind 'string' and 'timestamp'", "kind 'text' and 'Date'"],
    ["unknown variant `x`, expected one of number, string, boolean. The string stays", "unknown variant `x`, expected one of number, text, boolean. The string stays"],
    ["expected one of string, strings", "expected one of text, strings"],
    ["bad `timestamp` in a string field", "bad `Date` in a string field"],
  ])("%s", (given, shown) => {
    expect(displayErrorText(given)).toBe(shown);
  });
});

describe("automatic FormBox names and positions", () => {
  it.each([
    [["Unnamed-Form-2", "  Unnamed-Form-7 ", "Unnamed-Form-x"], "Unnamed-Form-8"],
    [[], "Unnamed-Form-1"],
    [["Unnamed-Form-1", "Unnamed-Form-4"], "Unnamed-Form-5"],
    [["Unnamed-Form-99999999999999999999"], "Unnamed-Form-100000000000000000000"],
  ])("after %o comes %s", (labels, next) => {
    expect(nextUnnamedFormLabel(labels)).toBe(next);
  });

  it("tells automatic labels and fills rows of three", () => {
    expect([" ", "Unnamed-Form-", " Unnamed-Form-3", "Review", undefined].map(isAutoFormLabel)).toEqual([true, true, true, false, true]);
    expect([0, 2, 3, 7].map(defaultFormPosition)).toEqual([
      { x: 80, y: 80 },
      { x: 800, y: 80 },
      { x: 80, y: 360 },
      { x: 440, y: 640 },
    ]);
  });
});
