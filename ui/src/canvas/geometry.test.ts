import { describe, expect, test } from "vitest";
import {
  centreInside,
  enclosing,
  formHeight,
  incomingBadgePosition,
  isBackwardBox,
  near,
  newFieldButtonRect,
  pathBadgePosition,
  roleChipPosition,
  roleChipWidth,
  smallestArea,
  stepRefDefaultOffset,
  stepRefWidth,
  touching,
  zoomAfterStep,
} from "./geometry.ts";

const form = { x: 100, y: 200, width: 220, height: 120 };

describe("sizes", () => {
  test.each([
    [0, 100],
    [1, 100],
    [2, 120],
    [3, 156],
  ])("a form with %i rows is %i high", (rows, height) => expect(formHeight(rows)).toBe(height));

  test.each([
    ["abc", 72],
    ["x".repeat(10), 86],
    ["x".repeat(30), 160],
    ["😀😀😀😀😀😀😀😀", 72],
  ])("a step reference chip reading %j is %i wide", (text, width) => expect(stepRefWidth(text)).toBe(width));

  test.each([
    [false, "Case Worker", 28],
    [true, "Case Worker", 97.2],
    [true, "Starter", 68.4],
    [true, "r".repeat(40), 148],
    [true, "", 28],
  ])("a role chip (expanded %s) of %j is %f wide", (expanded, role, width) =>
    expect(roleChipWidth(expanded, role)).toBeCloseTo(width, 6),
  );
});

describe("placement", () => {
  test("chips stack 32 apart, centred on the form's middle, 68 right of it", () => {
    expect([0, 1, 2].map((i) => stepRefDefaultOffset(i, 3))).toEqual([
      { x: 68, y: -32 },
      { x: 68, y: 0 },
      { x: 68, y: 32 },
    ]);
    expect(stepRefDefaultOffset(0, 1)).toEqual({ x: 68, y: 0 });
  });

  test("badges sit 10 beside the form's middle, the role chip on its top-left edge", () => {
    expect(pathBadgePosition(form)).toEqual({ x: 330, y: 250 });
    expect(incomingBadgePosition(form)).toEqual({ x: 42, y: 250 });
    expect(roleChipPosition(form)).toEqual({ x: 108, y: 175 });
  });

  test("a target whose centre is left of the source's is backward; equal centres are not", () => {
    expect(isBackwardBox(form, { ...form, x: 99 })).toBe(true);
    expect(isBackwardBox(form, form)).toBe(false);
  });

  test("the New Field button is centred in an empty form and below the last known row", () => {
    const empty = { x: 0, y: 0, width: 220, height: 100 };
    expect(newFieldButtonRect(empty, 0)).toEqual({ x: 12, y: 50, width: 196, height: 28 });
    expect(newFieldButtonRect({ ...empty, height: 156 }, 2)).toEqual({ x: 12, y: 108, width: 196, height: 28 });
  });

  test("zoom buttons keep to 25-300 %", () => {
    expect(zoomAfterStep(0.3, -0.15)).toBe(0.25);
    expect(zoomAfterStep(2.9, 0.15)).toBe(3);
  });
});

describe("distance rules", () => {
  const card = { x: 0, y: 0, width: 196, height: 28 };
  const at = (x: number, y: number) => ({ ...card, x, y });
  test("centre inside grows the form by 12, near by 16, touching by 6; enclosing shrinks the card by 4", () => {
    // Card centre 12 left of the form's edge is still inside; 13 is not.
    expect(centreInside(form, at(100 - 12 - 98, 250))).toBe(true);
    expect(centreInside(form, at(100 - 13 - 98, 250))).toBe(false);
    expect(near(form, at(100 - 16 - 196, 250))).toBe(true);
    expect(near(form, at(100 - 17 - 196, 250))).toBe(false);
    expect(touching(at(0, 0), at(0, 34))).toBe(true);
    expect(touching(at(0, 0), at(0, 35))).toBe(false);
    expect(enclosing(form, at(96, 196))).toBe(true);
    expect(enclosing(form, at(95, 196))).toBe(false);
  });

  test("of several candidates the smallest area wins; ties keep the first", () => {
    const big = { id: "big", ...form, width: 300 };
    const a = { id: "a", ...form };
    const b = { id: "b", ...form };
    expect(smallestArea([big, a, b], (r) => r)?.id).toBe("a");
    expect(smallestArea([], (r: typeof form) => r)).toBeUndefined();
  });
});
