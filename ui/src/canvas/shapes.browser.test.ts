import { afterEach, expect, test } from "vitest";
import { drawNow } from "./render-area.ts";
import { formPorts, formStyle, formTitle } from "./styles.ts";
import { makeTestGraph } from "./test-graph.ts";

const envs: ReturnType<typeof makeTestGraph>[] = [];
afterEach(() => {
  for (const env of envs.splice(0)) env.dispose();
});

test("a form's change of look or title keeps its ports on the page as they were; a change of ports draws them anew", () => {
  const env = makeTestGraph();
  envs.push(env);
  const graph = env.graph;
  const form = graph.addNode({ shape: "rect", x: 40, y: 40, width: 220, height: 100, ports: formPorts(), attrs: { body: formStyle(), label: formTitle("Form") } });
  drawNow(graph);
  const ports = () => [...graph.findViewByCell(form)!.container.querySelectorAll(".x6-port-body")];
  const before = ports();
  expect(before).toHaveLength(2);

  const moved: Node[] = [];
  const watch = new MutationObserver((records) => {
    for (const r of records) moved.push(...r.addedNodes, ...r.removedNodes);
  });
  watch.observe(graph.findViewByCell(form)!.container, { childList: true, subtree: true });
  form.attr({ body: formStyle(true), label: { text: "Renamed" } });
  drawNow(graph);
  watch.takeRecords().forEach((r) => moved.push(...r.addedNodes, ...r.removedNodes));
  watch.disconnect();
  expect(moved.filter((n) => n instanceof Element && n.querySelector(".x6-port-body"))).toEqual([]);
  expect(ports().every((p, i) => p === before[i])).toBe(true);
  expect(graph.findViewByCell(form)!.container.querySelector("text")!.textContent).toBe("Renamed");

  form.setPortProp("right", "attrs/circle/r", 8);
  drawNow(graph);
  expect(ports()).toHaveLength(2);
  expect(ports().find((p) => p.getAttribute("r") === "8")).toBeDefined();
});
