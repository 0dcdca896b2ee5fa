import { describe, expect, it } from "vitest";
import { familiesOf, narrowStack } from "./font-stacks.ts";

const STACK = 'system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif';

describe("font stacks", () => {
  it("reads the families of a stack with quoted names", () => {
    expect(familiesOf(STACK)).toEqual(["system-ui", "-apple-system", '"Segoe UI"', "Roboto", '"Helvetica Neue"', "Arial", "sans-serif"]);
    expect(familiesOf(`'A, B', C ,,`)).toEqual(["'A, B'", "C"]);
  });

  it.each([
    ["only Arial present", (f: string) => f === "Arial", "Arial, sans-serif"],
    ["every family present: the same text", () => true, STACK],
    ["none present: the generic family stays", () => false, "sans-serif"],
    ["a quoted family present", (f: string) => f === '"Segoe UI"', '"Segoe UI", sans-serif'],
  ])("%s", (_, present, narrowed) => {
    expect(narrowStack(STACK, present)).toBe(narrowed);
  });

  it("keeps a stack of absent names only, which no generic family follows", () => {
    expect(narrowStack("A, B", () => false)).toBe("A, B");
  });
});
