import { afterEach, expect, test } from "vitest";
import type { Graph } from "@antv/x6";
import { syncIncomingBadges, syncPathBadges } from "./badges.ts";
import { CanvasController } from "./canvas-controller.ts";
import { graphIdPrefix, stripPrefix } from "./cell-ids.ts";
import { kindOf, MODEL_KINDS } from "./cells.ts";
import { loadFlowGraph } from "./load-graph.ts";
import { ONE_STEP_FORMS } from "./loading-steps.ts";
import { documentToFlowGraph, flowGraphToDocument, normalizeFlowGuides, type JsonObject } from "./model.ts";
import { syncRoleChips } from "./role-chips.ts";
import { makeTestGraph } from "./test-graph.ts";
import { gridGuide } from "../testing/generated-guides.ts";

let controller: CanvasController | undefined;
let host: HTMLElement | undefined;
let whole: ReturnType<typeof makeTestGraph> | undefined;
afterEach(() => {
  controller?.dispose();
  host?.remove();
  whole?.dispose();
});

const ids = (graph: Graph) => graph.getCells().map((cell) => stripPrefix(String(cell.id)));
/** Every cell as it stands, by its id, with the load's prefix taken off every id it names. */
const cellsById = (graph: Graph) => {
  const prefix = `${graphIdPrefix(graph)}:`;
  return Object.fromEntries(graph.getCells().map((cell) => [stripPrefix(String(cell.id)), JSON.parse(JSON.stringify(cell.toJSON()).replaceAll(prefix, "")) as unknown]));
};
const modelIds = (graph: Graph) =>
  graph
    .getCells()
    .filter((cell) => MODEL_KINDS.includes(kindOf(cell) ?? "") || cell.isEdge())
    .map((cell) => stripPrefix(String(cell.id)));

test("a guide shown in steps ends with the cells of a whole load, each as that load leaves it, in the same order", async () => {
  const normal = normalizeFlowGuides(gridGuide(ONE_STEP_FORMS * 2)) as JsonObject;
  const document = flowGraphToDocument(normal, documentToFlowGraph(normal));
  host = window.document.createElement("div");
  host.style.cssText = "width:800px;height:600px;position:relative";
  window.document.body.appendChild(host);
  controller = new CanvasController(host, host, { document, edgeKind: "always", onChange: () => {}, onSelectedFormChange: () => {} });
  controller.redraw();
  await new Promise<void>((resolve) => controller!.loading.onDone(resolve));

  whole = makeTestGraph();
  loadFlowGraph(whole.graph, documentToFlowGraph(document));
  syncPathBadges(whole.graph, document, undefined, {});
  syncIncomingBadges(whole.graph, document, undefined, {});
  syncRoleChips(whole.graph, document, undefined, null);
  expect(modelIds(controller.graph)).toEqual(modelIds(whole.graph));
  expect(ids(controller.graph)).toEqual(ids(whole.graph));
  expect(cellsById(controller.graph)).toEqual(cellsById(whole.graph));
});
