import { describe, expect, it } from "vitest";
import { sourceParts } from "./source-parts.ts";

describe("source parts", () => {
  it.each([
    ["", 2, []],
    ["a", 2, [["a", 1]]],
    ["a\nb", 2, [["a\nb", 2]]],
    ["a\nb\n", 2, [["a\nb\n", 2]]],
    ["a\nb\nc", 2, [["a\nb\n", 2], ["c", 1]]],
    ["a\n\n\nb", 2, [["a\n\n", 2], ["\nb", 2]]],
  ] as const)("%j in parts of %i lines", (text, per, expected) => {
    const parts = sourceParts(text, per);
    expect(parts.map((p) => [p.text, p.lines])).toEqual(expected);
    expect(parts.map((p) => p.text).join("")).toBe(text);
  });

  it("keeps a line of a megabyte whole", () => {
    const long = "x".repeat(1 << 20);
    const parts = sourceParts(`{\n  "label": "${long}"\n}`, 1);
    expect(parts.map((p) => p.text.length)).toEqual([2, long.length + 14, 1]);
  });
});
