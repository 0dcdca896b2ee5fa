import { describe, expect, test } from "vitest";
import type { Cell } from "@antv/x6";
import { inZOrder } from "./z-order.ts";

const cells = (zs: (number | undefined)[]) => zs.map((z, i) => ({ id: `c${i}`, getZIndex: () => z }) as unknown as Cell);
const ids = (list: Cell[]) => list.map((c) => String(c.id));

/** The order X6 gives: stable by z-order, cells without one last. */
const reference = (list: Cell[]) =>
  list
    .map((c, i) => ({ c, i, z: c.getZIndex() ?? Infinity }))
    .sort((a, b) => a.z - b.z || a.i - b.i)
    .map((e) => e.c);

describe("z-order sort", () => {
  test.each([
    ["in order", [0, 0, 1, 1, 2, 8]],
    ["new cells at the end", [0, 1, 1, 2, 2, 0, 1, 2, 0]],
    ["a raised cell in the middle", [0, 0, 9, 1, 1, 1]],
    ["equal keys on both sides of a cell out of order", [1, 2, 2, 1, 2, 1]],
    ["cells without a z-order", [undefined, 1, 0, undefined, 2]],
  ])("%s: the same order as a stable sort", (_name, zs) => {
    const list = cells(zs);
    expect(ids(inZOrder(list))).toEqual(ids(reference(list)));
  });

  test("many cells out of order, and a list in order is handed back as it is", () => {
    const list = cells(Array.from({ length: 500 }, (_, i) => (i * 7919) % 13));
    expect(ids(inZOrder(list))).toEqual(ids(reference(list)));
    const ordered = cells([0, 1, 1, 2]);
    expect(inZOrder(ordered)).toBe(ordered);
  });
});
