import { afterEach, expect, test } from "vitest";
import { nodesMeeting } from "./node-grid.ts";
import { makeTestGraph } from "./test-graph.ts";

let env: ReturnType<typeof makeTestGraph> | undefined;
afterEach(() => env?.dispose());

const ids = (nodes: { id: unknown }[]) => nodes.map((n) => String(n.id));

test("the nodes near a point follow moves, resizes, removals, additions and a whole reload", () => {
  env = makeTestGraph();
  const graph = env.graph;
  const a = graph.addNode({ id: "a", x: 0, y: 0, width: 100, height: 50 });
  const b = graph.addNode({ id: "b", x: 2000, y: 2000, width: 100, height: 50 });
  // A box that spans several grid cells is found once.
  graph.addNode({ id: "wide", x: -900, y: 10, width: 1800, height: 20 });
  const near = (x: number, y: number) => ids(nodesMeeting(graph, { x: x - 5, y: y - 5, width: 10, height: 10 }));
  expect(near(50, 25)).toEqual(["a", "wide"]);
  expect(near(2050, 2025)).toEqual(["b"]);
  b.position(20, 20);
  expect(near(50, 25)).toEqual(["a", "b", "wide"]);
  expect(near(2050, 2025)).toEqual([]);
  a.resize(10, 10);
  expect(near(50, 40)).toEqual(["b"]);
  graph.removeCell(b);
  graph.addNode({ id: "c", x: 2000, y: 2000, width: 100, height: 50 });
  expect(near(50, 40)).toEqual([]);
  expect(near(2050, 2025)).toEqual(["c"]);
  graph.fromJSON({ cells: [{ id: "d", shape: "rect", x: 2010, y: 2010, width: 10, height: 10 }] });
  expect(near(2050, 2025)).toEqual([]);
  expect(near(2015, 2015)).toEqual(["d"]);
});
