import { describe, expect, test } from "vitest";
import type { Cell } from "@antv/x6";
import { inZOrder, placeAgain } from "./z-order.ts";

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

describe("a cell whose z-order changed", () => {
  // Any list in order, one cell of it given another z-order: placed alone, as a stable sort places it.
  test("is placed where a stable sort puts it", () => {
    let seed = 7;
    const random = (n: number) => (seed = (seed * 16807) % 2147483647) % n;
    for (let round = 0; round < 300; round++) {
      const zs = Array.from({ length: 1 + random(12) }, () => (random(6) === 0 ? undefined : random(4)));
      const list = reference(cells(zs));
      const moved = list[random(list.length)]!;
      const z = random(5) === 0 ? undefined : random(5);
      (moved as unknown as { getZIndex: () => number | undefined }).getZIndex = () => z;
      const placed = [...list];
      expect(placeAgain(placed, moved)).toBe(true);
      expect(ids(placed), `${JSON.stringify(zs)}: ${moved.id} to ${z}`).toEqual(ids(reference(list)));
    }
    expect(placeAgain(cells([0, 1]), cells([2])[0]!)).toBe(false);
  });
});
