import { describe, expect, it } from "vitest";
import { clipText, trim } from "./text.ts";

describe("clipText", () => {
  it.each([
    ["short", 10, "short"],
    ["exactly", 7, "exactly"],
    ["a longer text", 4, "a lo…"],
    // A character outside the basic plane counts once and is never split.
    ["🚲🚲🚲", 2, "🚲🚲…"],
    ["", 3, ""],
  ])("%j cut to %i characters", (text, count, expected) => {
    expect(clipText(text, count)).toBe(expected);
  });
});

describe("trim", () => {
  // Unicode White_Space, as the back end trims: every one of these goes at either end.
  const whiteSpace = [..."\t\n\u000B\f\r \u0085\u00A0\u1680\u2028\u2029\u202F\u205F\u3000"];
  for (let code = 0x2000; code <= 0x200a; code++) whiteSpace.push(String.fromCharCode(code));

  it("takes every White_Space character off both ends, and none inside", () => {
    for (const space of whiteSpace) expect(trim(`${space}${space}a${space}b${space}`)).toBe(`a${space}b`);
    expect(trim(whiteSpace.join(""))).toBe("");
  });

  it.each([
    ["\uFEFFrole\uFEFF", "\uFEFFrole\uFEFF"],
    ["\u200Brole", "\u200Brole"],
    ["\u0084x\u0086", "\u0084x\u0086"],
    [" 🚲 ", "🚲"],
    ["\uD800", "\uD800"],
    ["", ""],
  ])("keeps what is not White_Space: %j", (text, expected) => {
    expect(trim(text)).toBe(expected);
  });
});
