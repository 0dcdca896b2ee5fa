import { describe, expect, it } from "vitest";
import { clipText } from "./text.ts";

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
