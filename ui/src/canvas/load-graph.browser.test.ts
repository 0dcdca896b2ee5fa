import { afterEach, describe, expect, test } from "vitest";
import type { Graph } from "@antv/x6";
import { canvasState } from "./canvas-state.ts";
import { boxOf, dataOf, findForm, formNodes, stepRefChips, titleOf } from "./cells.ts";
import { exportFlowGraph } from "./export-graph.ts";
import { loadFlowGraph } from "./load-graph.ts";
import { writeFormTitle } from "./cell-text.ts";
import type { FlowGraph, FlowGraphNode } from "./model.ts";
import { makeTestGraph } from "./test-graph.ts";

let env: ReturnType<typeof makeTestGraph> | undefined;
afterEach(() => {
  env?.dispose();
  env = undefined;
});

function setup(): Graph {
  env = makeTestGraph();
  return env.graph;
}

const form = (id: string, x: number, y: number, fieldIds: string[] = [], extra: Partial<FlowGraphNode> = {}): FlowGraphNode => ({
  id,
  kind: "step",
  label: id,
  publish: false,
  unpublish: false,
  fieldIds,
  x,
  y,
  ...extra,
});
const field = (formId: string, fieldId: string, i: number, required = true): FlowGraphNode => ({
  id: `field:${fieldId}`,
  kind: "field",
  label: fieldId,
  typeLabel: "text",
  required,
  parentId: formId,
  x: 12,
  y: 36 + 36 * i,
});

describe("load and export", () => {
  test("export right after a load gives back the forms, rows and edges", async () => {
    const graph = setup();
    const model: FlowGraph = {
      nodes: [
        form("A", 80, 80, ["a1", "a2"], { role: "Buyer" }),
        field("A", "a1", 0),
        field("A", "a2", 1, false),
        {
          id: "known-show:A:2",
          kind: "known-show",
          label: "Seen",
          typeLabel: "live",
          required: false,
          parentId: "A",
          x: 12,
          y: 108,
          known: { process: "self", flow: "*", field: "x", freshness: "live" },
        },
        form("Publish", 440, 80, ["a1"], { publish: true }),
        { id: "field-proj:Publish:a1", kind: "field-projection", label: "a1", typeLabel: "text", required: true, parentId: "Publish", x: 12, y: 36 },
      ],
      edges: [{ id: "e-A-Publish-always", from: "A", to: "Publish", kind: "always", label: "go" }],
    };
    loadFlowGraph(graph, model);
    const out = exportFlowGraph(graph, {}, undefined);
    expect(out.edges).toEqual(model.edges);
    const places = (nodes: FlowGraphNode[]) =>
      nodes.map((n) => [n.id, n.kind, n.parentId, n.x, n.y]).sort((a, b) => String(a[0]).localeCompare(String(b[0])));
    expect(places(out.nodes)).toEqual(places(model.nodes));
    const a = out.nodes.find((n) => n.id === "A")!;
    expect(a).toMatchObject({ role: "Buyer", fieldIds: ["a1", "a2"], publish: false });
    expect(out.nodes.find((n) => n.id === "Publish")).toMatchObject({ fieldIds: ["a1"], publish: true });
    expect(out.nodes.find((n) => n.id === "known-show:A:2")!.known).toEqual(model.nodes[3]!.known);
    expect(findForm(graph, "A")!.getSize()).toEqual({ width: 220, height: 156 });
    await expect.poll(() => env!.container.querySelector(`[data-cell-id="${findForm(graph, "A")!.id}"]`)).not.toBeNull();
  });

  test("a field both inside a form and loose loads once, inside", () => {
    const graph = setup();
    loadFlowGraph(graph, {
      nodes: [form("A", 80, 80, ["f"]), field("A", "f", 0), { ...field("A", "f", 0), parentId: undefined, x: 600, y: 400 }],
      edges: [],
    });
    const cards = graph.getNodes().filter((n) => dataOf(n).kind === "field");
    expect(cards).toHaveLength(1);
    expect(cards[0]!.getParent()?.id).toBe(findForm(graph, "A")!.id);
  });

  test("a form's whole label is read back, line breaks included", () => {
    const graph = setup();
    loadFlowGraph(graph, { nodes: [form("A", 0, 0, [], { label: "Review\nsecond" })], edges: [] });
    expect(titleOf(findForm(graph, "A")!)).toBe("Review\nsecond");
    expect(exportFlowGraph(graph, {}, undefined).nodes[0]!.label).toBe("Review\nsecond");
  });
});

describe("step reference chips", () => {
  test("three backward edges stack 32 apart, centred on the form, 68 right of it, by target title", () => {
    const graph = setup();
    loadFlowGraph(graph, {
      nodes: [form("S", 800, 300), form("Cc", 80, 80), form("Aa", 80, 300), form("Bb", 80, 520)],
      edges: ["Cc", "Aa", "Bb"].map((t) => ({ id: `e-S-${t}-always`, from: "S", to: t, kind: "always" })),
    });
    const s = boxOf(findForm(graph, "S")!);
    const chips = stepRefChips(graph).sort((a, b) => a.getPosition().y - b.getPosition().y);
    expect(chips.map((c) => c.attr("label/text"))).toEqual(["Aa", "Bb", "Cc"]);
    const middle = s.y + s.height / 2 - 13;
    expect(chips.map((c) => c.getPosition())).toEqual([
      { x: s.x + s.width + 68, y: middle - 32 },
      { x: s.x + s.width + 68, y: middle },
      { x: s.x + s.width + 68, y: middle + 32 },
    ]);
    expect(chips.every((c) => c.getSize().height === 26)).toBe(true);
    // Export names the real target form, not the chip.
    expect(exportFlowGraph(graph, {}, undefined).edges.map((e) => e.to).sort()).toEqual(["Aa", "Bb", "Cc"]);
  });

  test("a choice self-loop goes to a chip named by its label; an always self-loop is removed", () => {
    const graph = setup();
    loadFlowGraph(graph, {
      nodes: [form("A", 80, 80), form("B", 500, 80)],
      edges: [
        { id: "e-A-A-choice", from: "A", to: "A", kind: "choice", label: "Save draft" },
        { id: "e-B-B-always", from: "B", to: "B", kind: "always" },
      ],
    });
    expect(graph.getEdges()).toHaveLength(1);
    const [chip] = stepRefChips(graph);
    expect(chip!.attr("label/text")).toBe("Save draft");
    expect(dataOf(chip).selfRoute).toBe(true);
  });

  test("a dragged chip keeps its offset across a reload; a forward edge loses its chip", () => {
    const graph = setup();
    const model: FlowGraph = {
      nodes: [form("S", 600, 80), form("T", 80, 80)],
      edges: [{ id: "e-S-T-always", from: "S", to: "T", kind: "always" }],
    };
    loadFlowGraph(graph, model);
    const [chip] = stepRefChips(graph);
    chip!.setPosition(chip!.getPosition().x + 40, chip!.getPosition().y + 50);
    loadFlowGraph(graph, model);
    const s = boxOf(findForm(graph, "S")!);
    expect(stepRefChips(graph)[0]!.getPosition()).toEqual({ x: s.x + s.width + 108, y: s.y + s.height / 2 - 13 + 50 });
    loadFlowGraph(graph, { ...model, nodes: [form("S", 80, 80), form("T", 600, 80)] });
    expect(stepRefChips(graph)).toHaveLength(0);
    expect(canvasState(graph).stepRefOffsets.get("S", "T")).toBeUndefined();
    expect(formNodes(graph)).toHaveLength(2);
  });
});

describe("placement rules run again", () => {
  // Each export runs the rules; between two exports one thing changes that they must act on.
  const doc = { id: "d", fields: [], flowGuides: [{ id: "main", steps: [], edges: [] }] };
  const rowY = (model: FlowGraph, fieldId: string) => model.nodes.find((n) => n.id === `field:${fieldId}`)!.y;
  const forms = (model: FlowGraph) => model.nodes.filter((n) => n.kind === "step").length;
  test.each([
    ["a card moved out of its form gets a form of its own", (g: Graph) => findCard(g, "b")!.setPosition(2000, 2000), (m: FlowGraph) => forms(m) === 2],
    ["a card moved below the next one is stacked under it", (g: Graph) => findCard(g, "a")!.setPosition(12, 36 * 3, { relative: true }), (m: FlowGraph) => rowY(m, "a") === 72 && rowY(m, "b") === 36],
    ["the cards of a form retitled Publish leave it", (g: Graph) => writeFormTitle(g, findForm(g, "A")!, "Publish"), (m: FlowGraph) => forms(m) > 1],
  ])("%s", (_, change, settled) => {
    const graph = setup();
    loadFlowGraph(graph, { nodes: [form("A", 80, 80, ["a", "b"]), field("A", "a", 0), field("A", "b", 1)], edges: [] });
    exportFlowGraph(graph, doc, "main");
    change(graph);
    expect(settled(exportFlowGraph(graph, doc, "main"))).toBe(true);
  });
});

const findCard = (graph: Graph, fieldId: string) => graph.getNodes().find((n) => dataOf(n).fieldId === fieldId);
