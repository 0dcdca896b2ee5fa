import { afterEach, expect, test } from "vitest";
import type { EdgeView, Node } from "@antv/x6";
import { edgesFollowOnlyMoves } from "./edge-follow.ts";
import { drawNow } from "./render-area.ts";
import { formPorts, formStyle } from "./styles.ts";
import { makeTestGraph } from "./test-graph.ts";

const envs: ReturnType<typeof makeTestGraph>[] = [];
afterEach(() => {
  for (const env of envs.splice(0)) env.dispose();
});

function twoFormsJoined() {
  const env = makeTestGraph();
  envs.push(env);
  const graph = env.graph;
  edgesFollowOnlyMoves(graph);
  const form = (id: string, x: number) => graph.addNode({ id, shape: "rect", x, y: 40, width: 220, height: 100, ports: formPorts(), attrs: { body: formStyle() } });
  const a = form("a", 40);
  const b = form("b", 400);
  const edge = graph.addEdge({ source: { cell: "a", port: "right" }, target: { cell: "b", port: "left" } });
  drawNow(graph);
  const view = graph.findViewByCell(edge) as EdgeView;
  let drawn = 0;
  const update = view.update.bind(view);
  view.update = (...args: Parameters<EdgeView["update"]>) => {
    drawn++;
    return update(...args);
  };
  const path = () => view.container.querySelector("path")?.getAttribute("d");
  return { a, b, path, drawnAgain: () => (drawNow(graph), drawn) };
}

test("restyling an end leaves its edge as drawn; moving, resizing or changing the ports of an end draws the edge again", () => {
  const { a, b, path, drawnAgain } = twoFormsJoined();
  a.attr({ body: formStyle(true), label: { text: "Renamed" } });
  b.attr("body/stroke", "#000");
  expect(drawnAgain()).toBe(0);

  const before = path();
  const changes: [string, (n: Node) => void][] = [
    ["move", (n) => n.position(60, 80)],
    ["resize", (n) => n.resize(240, 140)],
    ["ports", (n) => n.setPortProp("right", "attrs/circle/r", 8)],
  ];
  let count = 0;
  for (const [name, change] of changes) {
    change(a);
    const now = drawnAgain();
    expect(now, name).toBeGreaterThan(count);
    count = now;
  }
  expect(path()).not.toBe(before);
});
