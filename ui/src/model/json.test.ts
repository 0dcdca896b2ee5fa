import { describe, expect, it } from "vitest";
import { sameJsonText } from "./json.ts";

describe("sameJsonText", () => {
  const shared = { steps: [{ id: "a", fields: ["x"] }] };
  // Each pair is compared by the function and by writing both texts.
  const pairs: [string, unknown, unknown][] = [
    ["one object", shared, shared],
    ["equal copies", { a: [1, "2", null, true] }, { a: [1, "2", null, true] }],
    ["key order", { a: 1, b: 2 }, { b: 2, a: 1 }],
    ["an undefined member is not written", { a: 1, b: undefined }, { a: 1 }],
    ["undefined items are written as null", [undefined, 1], [null, 1]],
    ["NaN is written as null", [NaN], [null]],
    ["minus zero is written as 0", { n: -0 }, { n: 0 }],
    ["1 and 1.0", [1], [1.0]],
    ["a number and its text", [1], ["1"]],
    ["an object and an array", {}, []],
    ["a shared part and a changed one", { s: shared, t: { x: 1 } }, { s: shared, t: { x: 2 } }],
    ["length", [1, 2], [1]],
    ["a nested key", { a: { b: 1 } }, { a: { c: 1 } }],
  ];
  it.each(pairs)("%s", (_, a, b) => {
    expect(sameJsonText(a, b)).toBe(JSON.stringify(a) === JSON.stringify(b));
  });
});
