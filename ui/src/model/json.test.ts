import { describe, expect, it } from "vitest";
import { hasNoKeys, member, sameJson, sameJsonText, type JsonObject } from "./json.ts";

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

describe("member", () => {
  // A document's own keys are read, whatever their names; nothing is read from the prototype.
  const parsed = JSON.parse('{"__proto__": {"x": 1}, "constructor": "c", "toString": 0, "id": "a", "none": null, "no": false}') as JsonObject;
  const cases: [string, JsonObject, string, unknown][] = [
    ["an own member", parsed, "id", "a"],
    ["an own null", parsed, "none", null],
    ["an own false", parsed, "no", false],
    ["an own __proto__", parsed, "__proto__", { x: 1 }],
    ["an own constructor", parsed, "constructor", "c"],
    ["an own toString", parsed, "toString", 0],
    ["a missing member", parsed, "label", undefined],
    ["the prototype's __proto__", {}, "__proto__", undefined],
    ["the prototype's constructor", {}, "constructor", undefined],
    ["the prototype's hasOwnProperty", { id: "a" }, "hasOwnProperty", undefined],
    ["the prototype's valueOf", { id: "a" }, "valueOf", undefined],
  ];
  it.each(cases)("%s", (_, object, key, value) => {
    expect(member(object, key)).toEqual(value);
  });
});

describe("hasNoKeys", () => {
  const cases: [string, object, boolean][] = [
    ["an empty record", {}, true],
    ["a record with a key", { a: 1 }, false],
    ["a record whose key is undefined", { a: undefined }, false],
    ["a parsed __proto__ key", JSON.parse('{"__proto__": 1}') as object, false],
    ["a record with keys only on its prototype", Object.create({ a: 1 }) as object, true],
  ];
  it.each(cases)("%s", (_, object, empty) => {
    expect(hasNoKeys(object)).toBe(empty);
  });
});

describe("sameJson", () => {
  it.each([
    [{ a: 1, b: [1, { c: 2 }] }, { b: [1, { c: 2 }], a: 1 }, true],
    [{ a: 1 }, { a: 1, b: 2 }, false],
    [{ a: 1, b: undefined }, { a: 1 }, true],
    [[1, 2], [2, 1], false],
    [{ a: "1" }, { a: 1 }, false],
  ])("%j and %j: %s", (a, b, same) => {
    expect(sameJson(a, b)).toBe(same);
  });
});
