import { afterEach, describe, expect, test } from "vitest";
import type { Node } from "@antv/x6";
import { findDecoration, findFieldCard, findForm, stepRefChips } from "./cells.ts";
import { exportFlowGraph } from "./export-graph.ts";
import { loadFlowGraph, refreshFieldCards } from "./load-graph.ts";
import type { FlowGraph, JsonObject } from "./model.ts";
import { syncRoleChips } from "./role-chips.ts";
import { canvasState } from "./canvas-state.ts";
import { MAX_DRAWN_CHARS, textFitter, type TextFont } from "./text-fit.ts";
import { makeTestGraph } from "./test-graph.ts";

let env: ReturnType<typeof makeTestGraph> | undefined;
afterEach(() => {
  env?.dispose();
  env = undefined;
});

const huge = "Долгое имя 🚲 ".repeat(80_000);
const document: JsonObject = { fields: [{ fieldId: "f", label: huge }] };

function drawnLong(): { graph: ReturnType<typeof makeTestGraph>["graph"]; model: FlowGraph } {
  env = makeTestGraph();
  const model: FlowGraph = {
    nodes: [
      { id: "A", kind: "step", label: huge, role: huge, x: 80, y: 80, fieldIds: ["f"] },
      { id: "field:f", kind: "field", label: huge, typeLabel: huge, required: true, parentId: "A", x: 12, y: 36 },
      { id: "B", kind: "step", label: "B", x: 600, y: 80, fieldIds: [] },
    ],
    // Backwards, so the edge ends in a chip that names the long-titled form.
    edges: [{ id: "e", from: "A", to: "B", kind: "always", label: huge }, { id: "e2", from: "B", to: "A", kind: "always" }],
  };
  loadFlowGraph(env.graph, model);
  return { graph: env.graph, model };
}

const drawnText = (node: Node, selector = "label") => String(node.attr(`${selector}/text`));

describe("long texts", () => {
  test("every drawn text is cut with an ellipsis and stays within its shape", () => {
    const { graph } = drawnLong();
    canvasState(graph).roleChips.hovered.add("A");
    syncRoleChips(graph, { flowGuides: [{ id: "main", steps: [{ op: "collect-fields", id: "A", role: huge }] }] }, "main", null);
    const fitter = textFitter(graph);
    const form = findForm(graph, "A")!;
    const card = findFieldCard(graph, "f")!;
    const chip = stepRefChips(graph)[0]!;
    const role = findDecoration(graph, "role-chip", "A")!;
    const edgeLabel = graph.getEdges().flatMap((e) => e.getLabels())[0]!;
    const title = { size: 13, weight: 600, family: "Arial, helvetica, sans-serif" };
    const chipFont = { size: 11, weight: 800, family: "inherit" };
    const cases: [string, string, TextFont, number][] = [
      ["form title", drawnText(form), title, 220],
      ["field name", drawnText(card), { size: 12, family: "inherit" }, 196],
      ["type", drawnText(card, "typeLabel"), { size: 11, family: "inherit" }, 196],
      ["step reference chip", drawnText(chip), chipFont, chip.getSize().width],
      ["role chip", drawnText(role), chipFont, role.getSize().width],
      ["edge label", String((edgeLabel.attrs as { label: { text: string } }).label.text), { size: 14, family: "sans-serif" }, 170],
    ];
    for (const [what, text, font, width] of cases) {
      expect(text.endsWith("…"), what).toBe(true);
      expect(Array.from(text).length, what).toBeLessThanOrEqual(MAX_DRAWN_CHARS + 1);
      expect(fitter.width(text, font), what).toBeLessThanOrEqual(width);
    }
  });

  test("reading back keeps every whole text", () => {
    const { graph } = drawnLong();
    const model = exportFlowGraph(graph, {}, undefined);
    const node = (id: string) => model.nodes.find((n) => n.id === id)!;
    expect(node("A").label).toBe(huge);
    expect([node("field:f").label, node("field:f").typeLabel]).toEqual([huge, huge]);
    expect(model.edges.find((e) => e.id === "e")!.label).toBe(huge);
  });

  test("a short text is drawn whole, and a refresh to a long one cuts it", () => {
    const { graph } = drawnLong();
    const card = findFieldCard(graph, "f")!;
    refreshFieldCards(graph, { fields: [{ fieldId: "f", label: "Amount", shape: { kind: "number" } }] }, []);
    expect([drawnText(card), drawnText(card, "typeLabel")]).toEqual(["Amount", "number"]);
    refreshFieldCards(graph, document, []);
    expect(drawnText(card).endsWith("…")).toBe(true);
    expect(exportFlowGraph(graph, {}, undefined).nodes.find((n) => n.id === "field:f")!.label).toBe(huge);
  });
});
