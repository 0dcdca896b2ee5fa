import { describe, expect, test } from "vitest";
import { PlanPlaces } from "./plan-order.ts";

// Places told from earlier ones must rank the new list as the list itself does: every id it holds
// in its order, and none of those it dropped.
describe("places told from earlier ones", () => {
  const list = (n: number) => Array.from({ length: n }, (_, i) => `e${i}`);
  const without = (ids: string[], ...gone: string[]) => ids.filter((id) => !gone.includes(id));
  test.each<[string, string[], string[], boolean]>([
    ["ids removed in the middle and added at the end", list(8), [...without(list(8), "e2", "e3"), "n1", "n2"], true],
    ["ids added at the start, in the middle and at the end", list(5), ["n0", "e0", "e1", "n1", "n2", "e2", "e3", "e4", "n3"], true],
    ["an id put in the place of another", list(5), ["e0", "e1", "n1", "e3", "e4"], true],
    ["every id new", list(3), ["n0", "n1"], true],
    ["an id moved ahead", list(6), ["e0", "e4", "e1", "e2", "e3", "e5"], false],
    ["an id moved back", list(6), ["e0", "e2", "e3", "e1", "e4", "e5"], false],
  ])("%s", (_, before, after, keepsOrder) => {
    const earlier = PlanPlaces.of([], before);
    // Chained as edits chain them, with ranks looked up before and after.
    const places = earlier.after({ forms: [], edges: after });
    const ranks = after.map((id) => places.edgeAt(id));
    expect(ranks.every((rank, i) => rank !== undefined && (i === 0 || rank > ranks[i - 1]!))).toBe(true);
    for (const id of before.filter((id) => !after.includes(id))) expect(places.edgeAt(id), id).toBeUndefined();
    expect(places.keepsOrderOf(earlier)).toBe(keepsOrder);
    const next = places.after({ forms: [], edges: [...after, "last"] });
    expect(next.edgeAt("last")! > next.edgeAt(after.at(-1)!)!).toBe(true);
  });
});
