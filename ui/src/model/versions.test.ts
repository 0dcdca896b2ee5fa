import { describe, expect, it } from "vitest";
import { createAutoLayout } from "./auto-layout.ts";
import { documentToFlowGraph } from "./flow-graph.ts";
import {
  compareVersionedIds,
  latestDraftPerFamily,
  latestPerCoordinate,
  packageCoordinate,
  packageVersion,
} from "./versions.ts";

describe("version ordering", () => {
  it.each([
    ["@a/b@1.10.0", "@a/b@1.9.0", 1],
    ["@a/b@1.x", "@a/b@1.0.0", 0],
    ["@a/b@2", "@a/b@1.99.99", 1],
    ["@a/b@1.0.*", "@a/b@1.0.1", -1],
    ["@a/b@10000000000000000001.0.0", "@a/b@10000000000000000000.0.0", 1],
    // no triple: locale text order
    ["@a/b@1.0.0-beta", "@a/b@1.0.0", 1],
    ["@a/b@1.2.3.4", "@a/b@1.2.3", 1],
  ])("%s against %s has sign %i", (a, b, sign) => {
    expect(Math.sign(compareVersionedIds(a, b))).toBe(sign);
  });

  it.each([
    ["@varirev/unit@1.2.0", "@varirev/unit", "1.2.0"],
    [" @a/b@ 2.0 ", "@a/b", "2.0"],
    ["@a/b", "@a/b", undefined],
    ["a/b@1.0.0", "a/b", undefined],
    ["@a@1/b", "@a", undefined],
    ["@a/b@", "@a/b", undefined],
  ])("%s has coordinate %s and version %s", (id, coordinate, version) => {
    expect(packageCoordinate(id)).toBe(coordinate);
    expect(packageVersion(id)).toBe(version);
  });

  it("keeps the newest version per coordinate, the earlier entry on ties, sorted by id", () => {
    const entries = [
      { id: "@a/c@0.1.0", n: 1 },
      { id: "@a/b@1.0.0", n: 2 },
      { id: "@a/b@2.0.0", n: 3 },
      { id: "@a/b@2.0", n: 4 },
    ];
    expect(latestPerCoordinate(entries).map((e) => e.n)).toEqual([3, 1]);
  });

  it("keeps the newest draft per family, newest first", () => {
    const drafts = [
      { packageId: "@a/b@1.0.0", updatedAt: "2026-01-01T00:00:00Z", n: 1 },
      { packageId: "@a/b@1.0.0", updatedAt: "2026-02-01T00:00:00Z", n: 2 },
      { packageId: "@a/c@1.0.0", updatedAt: "2026-03-01T00:00:00Z", n: 3 },
      { packageId: "@a/b@0.9.0", updatedAt: "2026-04-01T00:00:00Z", n: 4 },
    ];
    expect(latestDraftPerFamily(drafts).map((d) => d.n)).toEqual([3, 2]);
  });
});

describe("autoLayout", () => {
  const autoLayout = createAutoLayout();

  it("returns a graph without nodes unchanged", async () => {
    const empty = { nodes: [], edges: [] };
    await expect(autoLayout(empty)).resolves.toBe(empty);
  });

  it("lays a chain out left to right and leaves rows where they are", async () => {
    const box = (id: string) => ({ op: "collect-fields", id, label: id, fields: [`${id}-f`] });
    const graph = documentToFlowGraph({
      flowGuides: [
        {
          id: "g",
          steps: [box("C"), box("A"), box("B")],
          edges: [
            { from: "A", to: "B", kind: "always" },
            { from: "B", to: "C", kind: "always" },
          ],
        },
      ],
    });
    const laid = await autoLayout(graph);
    const x = (id: string) => laid.nodes.find((n) => n.id === id)?.x ?? Number.NaN;
    expect(x("A")).toBeLessThan(x("B"));
    expect(x("B")).toBeLessThan(x("C"));
    expect(laid.nodes.filter((n) => n.kind === "field")).toEqual(graph.nodes.filter((n) => n.kind === "field"));
    expect(laid.edges).toBe(graph.edges);
    expect(laid.nodes.find((n) => n.id === "A")).toMatchObject({ x: 40, y: 40 });
  });

  it("loads its engine on the first layout only, and again after a load that failed", async () => {
    let loads = 0;
    const engine = { layout: async () => ({ id: "root", children: [{ id: "a", x: 5, y: 6 }] }) };
    const layout = createAutoLayout(() => (++loads === 1 ? Promise.reject("chunk missing") : Promise.resolve(engine)));
    const graph = { nodes: [{ id: "a", kind: "step" as const, label: "a", x: 0, y: 0 }], edges: [] };
    expect(loads).toBe(0);
    await expect(layout(graph)).rejects.toBe("chunk missing");
    await expect(layout(graph)).resolves.toMatchObject({ nodes: [{ id: "a", x: 5, y: 6 }] });
    await layout(graph);
    expect(loads).toBe(2);
  });

  it("rejects when the graph names a node that is not there", async () => {
    const graph = { nodes: [{ id: "a", kind: "step" as const, label: "a", x: 0, y: 0 }], edges: [{ id: "e", from: "a", to: "ghost", kind: "always" }] };
    await expect(autoLayout(graph)).rejects.toBeDefined();
  });
});
