import { afterEach, expect, test } from "vitest";
import { CellView, View } from "@antv/x6";
import { shareViewOptions } from "./cell-views.ts";
import { drawAroundView, drawNow } from "./render-area.ts";
import { formPorts, formStyle } from "./styles.ts";
import { makeTestGraph } from "./test-graph.ts";

// The library's own removal of a view's handlers from an element, which its views call.
interface Removal {
  removeEventListeners(this: View, elem: Element | Document): View;
}
const views = View.prototype as unknown as Removal;
const removeFromPage = views.removeEventListeners;
afterEach(() => {
  views.removeEventListeners = removeFromPage;
});

test("taking down a canvas looks through the page's handlers only for the cell views that added some", () => {
  const env = makeTestGraph();
  const graph = env.graph;
  shareViewOptions(graph);
  drawAroundView(graph);
  // Drawn forms and forms far outside the drawn area, joined in a chain.
  for (let i = 0; i < 40; i++) {
    graph.addNode({ id: `f${i}`, shape: "rect", x: i < 4 ? 40 + i * 260 : 40_000 + i * 260, y: 40, width: 220, height: 100, ports: formPorts(), attrs: { body: formStyle() } });
    if (i > 0) graph.addEdge({ source: { cell: `f${i - 1}`, port: "right" }, target: { cell: `f${i}`, port: "left" } });
  }
  drawNow(graph);
  const dragged = graph.findViewByCell("f0")!;
  dragged.delegateDocumentEvents({ mousemove: () => {} });

  const lookedThrough: View[] = [];
  views.removeEventListeners = function (this: View, elem: Element | Document) {
    if (elem === document && this instanceof CellView) lookedThrough.push(this);
    return removeFromPage.call(this, elem);
  };
  env.dispose();
  expect(lookedThrough).toEqual([dragged]);
});
