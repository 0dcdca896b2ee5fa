import { afterAll, expect, test } from "vitest";
import { dataOf, parentForm } from "./cells.ts";
import { exportFlowGraph } from "./export-graph.ts";
import { loadFlowGraph } from "./load-graph.ts";
import { documentToFlowGraph, flowGraphToDocument, normalizeFlowGuides, type JsonObject } from "./model.ts";
import { makeTestGraph } from "./test-graph.ts";

// The documents the program carries, written by the kernel's build (the ui_fixtures target).
const fixtures = import.meta.glob<{ default: JsonObject[] }>("../../../build/ui-fixtures/kernel_documents.json", { eager: true });
const documents = Object.values(fixtures)[0]?.default ?? [];

const cases = documents.flatMap((document) =>
  (Array.isArray(document.flowGuides) ? document.flowGuides : []).map((guide) => ({
    name: `${String(document.id)} / ${String((guide as JsonObject).id)}`,
    document,
    guideId: String((guide as JsonObject).id),
  })),
);

const env = makeTestGraph();
afterAll(() => env.dispose());

test("the carried documents are there and hold guides", () => {
  expect(cases.length).toBeGreaterThan(0);
});

test.each(cases)("load then export keeps $name", ({ document, guideId }) => {
  const normalised = normalizeFlowGuides(document);
  // The canvas first stores default positions for a guide that has none.
  const positioned = flowGraphToDocument(normalised, documentToFlowGraph(normalised, guideId), guideId);
  const model = documentToFlowGraph(positioned, guideId);
  loadFlowGraph(env.graph, model);
  for (const node of env.graph.getNodes()) {
    if (!parentForm(node)) continue;
    const at = node.getPosition({ relative: true });
    expect(at.x, dataOf(node).logicalId).toBe(12);
    expect((at.y - 36) % 36, dataOf(node).logicalId).toBe(0);
  }
  const back = flowGraphToDocument(positioned, exportFlowGraph(env.graph, positioned, guideId), guideId);
  expect(back).toEqual(positioned);
});
