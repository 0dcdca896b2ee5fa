import { describe, expect, it } from "vitest";
import { documentToFlowGraph, fieldRowForms, flowGraphOutline, flowGraphToDocument, outlineAfter, type FlowGraph } from "./flow-graph.ts";
import { connectForms, execute, removeForm } from "./commands.ts";
import { switchEdgeKind } from "./commands/edges.ts";
import { normalizeFlowGuides } from "./normalize.ts";
import { generatedDocument, seededRandom } from "../testing/generated-guides.ts";
import { kernelDocuments } from "../testing/kernel-documents.ts";
import { guidesOf } from "./guide.ts";
import type { JsonObject } from "./json.ts";

const box = (id: string, extra: JsonObject = {}): JsonObject => ({ op: "collect-fields", id, ...extra });
const doc = (guide: JsonObject, fields: JsonObject[] = []): JsonObject => ({
  id: "@a/thing@1.0.0",
  fields,
  flowGuides: [{ id: "main", ...guide }],
});
const guideOf = (document: JsonObject) => (document.flowGuides as JsonObject[])[0] as JsonObject;
const stepsOf = (document: JsonObject) => guideOf(document).steps as JsonObject[];
const roundTrip = (document: JsonObject) => flowGraphToDocument(document, documentToFlowGraph(document));

describe("documentToFlowGraph", () => {
  it("gives an empty model for a document without guides or an unknown guide", () => {
    expect(documentToFlowGraph({ id: "x" })).toEqual({ nodes: [], edges: [] });
    expect(documentToFlowGraph(doc({ steps: [box("a")] }), "other")).toEqual({ nodes: [], edges: [] });
  });

  it("names a FormBox without an id after its step index and places it by default", () => {
    const graph = documentToFlowGraph(
      doc({ steps: [box("a"), { op: "decide-next-step", id: "d" }, box("b"), { op: "collect-fields", label: "Late" }] }),
    );
    expect(graph.nodes.map((n) => [n.id, n.x, n.y])).toEqual([
      ["a", 80, 80],
      ["b", 800, 80],
      ["step-3", 80, 360],
    ]);
  });

  it("lays out rows in row order with type labels, prefill marks and known values", () => {
    const document = doc(
      {
        steps: [
          box("f", {
            label: "Order",
            fields: ["qty", "note"],
            show: [
              { process: "self", flow: "*", field: "price", freshness: "live" },
              { process: "precededBy", flow: "*", field: "qty", freshness: "copied" },
            ],
            prefill: [
              { target: "note", from: { process: "self", flow: "*", field: "price", freshness: "copied" } },
              { target: "", from: { field: "price" } },
            ],
          }),
        ],
        layout: { steps: { f: { x: 5, y: 7 } } },
      },
      [
        { fieldId: "qty", label: "Quantity", uses: "@varirev/measured-quantity@1.0.0", required: true },
        { fieldId: "note", shape: { kind: "string" }, rules: [{ rule: "required" }] },
        { fieldId: "price", label: "Price" },
      ],
    );
    const graph = documentToFlowGraph(document, undefined, new Map([["@varirev/measured-quantity@1.0.0", "Stock quantity"]]));
    expect(graph.nodes.map((n) => [n.id, n.kind, n.label, n.typeLabel, n.required, n.x, n.y])).toEqual([
      ["f", "step", "Order", undefined, undefined, 5, 7],
      ["known-show:f:0", "known-show", "Show · Price (live)", "live", false, 12, 36],
      ["field:qty", "field", "Quantity", "Stock quantity", true, 12, 72],
      ["field:note", "field", "note", "string · prefill", true, 12, 108],
      ["known-show:f:3", "known-show", "Show · Quantity (copied)", "copied", false, 12, 144],
      ["known-prefill:f:note:4", "known-prefill", "Prefill · note ← Price", "copied", false, 12, 180],
    ]);
    expect(graph.nodes.slice(1).every((n) => n.parentId === "f")).toBe(true);
  });

  it("gives a Publish step projections and an Unpublish step no rows", () => {
    const graph = documentToFlowGraph(
      doc({
        steps: [box("p", { label: "Publish", fields: ["a"] }), box("u", { label: "Unpublish", fields: ["a"] })],
        edges: [{ from: "p", to: "u", kind: "choice", label: "withdraw" }, { from: "p", to: "gone", kind: "always" }],
      }),
    );
    expect(graph.nodes.map((n) => [n.id, n.kind, n.publish, n.unpublish, n.fieldIds])).toEqual([
      ["p", "step", true, false, ["a"]],
      ["field-proj:p:a", "field-projection", undefined, undefined, undefined],
      ["u", "step", undefined, true, []],
    ]);
    expect(graph.edges).toEqual([{ id: "e-p-u-choice", from: "p", to: "u", kind: "choice", label: "withdraw" }]);
  });
});

describe("flowGraphToDocument", () => {
  it("writes FormBoxes with the fixed key order, unknown keys after them and older names under the current name", () => {
    const document = doc({
      steps: [
        box("a", {
          "x-note": "kept",
          label: "Pick",
          unlockNumber: 2,
          "choose-max": 2,
          "assignment-strategy": "direct",
          fields: ["f1"],
          role: "Clerk",
          triggers: [{ definitionId: "@a/other@1.0.0", mode: "oneWay" }],
        }),
        box("b", { label: "B" }),
        box("c", { label: "C" }),
      ],
      edges: [
        { from: "a", to: "b", kind: "choice" },
        { from: "a", to: "c", kind: "choice" },
      ],
    }, [{ fieldId: "f1" }]);
    const out = stepsOf(roundTrip(document))[0] as JsonObject;
    expect(Object.keys(out)).toEqual([
      "op", "id", "label", "fields", "layoutOrder", "role", "assignmentStrategy", "chooseMin", "chooseMax", "triggers", "x-note",
    ]);
    expect(out).toMatchObject({ assignmentStrategy: "direct", chooseMin: 2, chooseMax: 2, "x-note": "kept" });
  });

  it("keeps the members of a FormBox that has no id yet", () => {
    const trigger = { definitionId: "@a/other@1.0.0", mode: "wait" };
    const out = roundTrip(doc({ steps: [{ op: "collect-fields", label: "Late", role: "Clerk", triggers: [trigger], "x-note": 1 }] }));
    expect(stepsOf(out)).toEqual([
      { op: "collect-fields", id: "step-0", label: "Late", fields: [], role: "Clerk", triggers: [trigger], "x-note": 1 },
    ]);
  });

  it("keeps steps of other kinds after the FormBoxes, in their order", () => {
    const decide = { op: "decide-next-step", id: "d", options: [{ id: "o" }] };
    const change = { op: "apply-subject-change", id: "s", transitionTo: "x" };
    const out = roundTrip(doc({ steps: [decide, box("a", { label: "A" }), change], edges: [{ from: "a", to: "d", kind: "always" }] }));
    expect(stepsOf(out).map((s) => s.id)).toEqual(["a", "d", "s"]);
    expect(stepsOf(out)[1]).toBe(decide);
    expect(guideOf(out).edges).toEqual([]);
  });

  it("keeps a field listed twice only in the first FormBox", () => {
    const out = roundTrip(doc({ steps: [box("a", { label: "A", fields: ["f"] }), box("b", { label: "B", fields: ["f", "g"] })] }));
    expect(stepsOf(out).map((s) => s.fields)).toEqual([["f"], ["g"]]);
    expect((guideOf(out).layout as JsonObject).fields).toEqual({ f: { stepId: "a", order: 0 }, g: { stepId: "b", order: 0 } });
  });

  it("gives a loose field a FormBox of its own where it was dropped", () => {
    const document = doc({ steps: [box("a", { label: "Unnamed-Form-4", fields: ["keep"] })] });
    const graph: FlowGraph = {
      nodes: [
        ...documentToFlowGraph(document).nodes,
        { id: "field:loose", kind: "field", label: "Loose", x: 300, y: 200 },
      ],
      edges: [],
    };
    const out = flowGraphToDocument(document, graph);
    const made = stepsOf(out)[1] as JsonObject;
    expect(made).toMatchObject({ label: "Unnamed-Form-5", fields: ["loose"], layoutOrder: ["loose"], role: "Starter" });
    expect(made.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    const layout = guideOf(out).layout as JsonObject;
    expect((layout.steps as JsonObject)[made.id as string]).toEqual({ x: 288, y: 164 });
    expect((layout.fields as JsonObject).loose).toEqual({ stepId: made.id, order: 0 });
    expect(guideOf(out).roles).toEqual(["Starter"]);
  });

  it("drops an empty, automatically named, unconnected FormBox but keeps a named one", () => {
    const out = roundTrip(doc({ steps: [box("a", { label: "Unnamed-Form-2" }), box("b", { label: "Review" }), box("c", { label: " " })] }));
    expect(stepsOf(out).map((s) => s.id)).toEqual(["b"]);
    const connected = roundTrip(
      doc({ steps: [box("a", { label: "Unnamed-Form-2" }), box("b", { label: "Review" })], edges: [{ from: "b", to: "a", kind: "always" }] }),
    );
    expect(stepsOf(connected).map((s) => s.id)).toEqual(["a", "b"]);
  });

  it("drops bounds and amounts of a FormBox with a single path", () => {
    const out = roundTrip(
      doc({
        steps: [
          box("a", { label: "A", chooseMin: 1, chooseMax: 2, continueAmount: 1 }),
          box("b", { label: "B", continueAmount: 1, cancelAmount: 1, "enable-number": 1 }),
        ],
        edges: [{ from: "a", to: "b", kind: "always" }],
      }),
    );
    expect(stepsOf(out).map((s) => Object.keys(s))).toEqual([
      ["op", "id", "label", "fields"],
      ["op", "id", "label", "fields"],
    ]);
  });

  it("keeps neither strategy nor rows of a Publish step", () => {
    const out = roundTrip(
      doc({
        steps: [
          box("p", {
            label: "Publish",
            fields: ["a"],
            assignmentStrategy: "direct",
            show: [{ process: "self", flow: "*", field: "b", freshness: "copied" }],
            layoutOrder: ["a"],
            role: "Starter",
          }),
        ],
      }),
    );
    expect(stepsOf(out)[0]).toEqual({ op: "collect-fields", id: "p", label: "Publish", fields: ["a"], role: "Starter", publish: true });
  });

  it("keeps the existing show list when the graph carries no known rows", () => {
    const show = [{ process: "@a/other@1.0.0", flow: "*", field: "x", freshness: "copied" }];
    const document = doc({ steps: [box("a", { label: "A", fields: ["f"], show })] });
    const graph = documentToFlowGraph(document);
    const out = flowGraphToDocument(document, { ...graph, nodes: graph.nodes.filter((n) => n.kind !== "known-show") });
    expect(stepsOf(out)[0]).toMatchObject({ fields: ["f"], show, layoutOrder: ["f"] });
  });

  it("orders rows by y and carries dragged rows with them", () => {
    const document = doc({
      steps: [box("a", { label: "A", fields: ["f", "g"], show: [{ process: "self", flow: "*", field: "h", freshness: "live" }] })],
    });
    const graph = documentToFlowGraph(document);
    const moved = graph.nodes.map((n) => (n.id === "field:g" ? { ...n, y: 0 } : n));
    const out = stepsOf(flowGraphToDocument(document, { ...graph, nodes: moved }))[0] as JsonObject;
    expect(out.fields).toEqual(["g", "f"]);
    expect(out.layoutOrder).toEqual(["g", "h", "f"]);
  });

  it("returns the very document for an unknown guide", () => {
    const document = doc({ steps: [] });
    expect(flowGraphToDocument(document, { nodes: [], edges: [] }, "nope")).toBe(document);
  });
});

describe("the part of the flow graph some forms give", { timeout: 120_000 }, () => {
  const documents = [...kernelDocuments(), ...Array.from({ length: 400 }, (_, seed) => generatedDocument(seed))];

  it("equals the whole conversion left with those forms, their rows and the edges at them; the outline holds its forms and edges", () => {
    const random = seededRandom(7);
    const labels = new Map([["money", "Money"]]);
    for (const document of documents) {
      for (const guide of guidesOf(document)) {
        const guideId = String((guide as JsonObject).id);
        const whole = documentToFlowGraph(document, guideId, labels);
        const forms = whole.nodes.filter((n) => n.kind === "step").map((n) => n.id);
        const some = new Set([...forms.filter(() => random() < 0.3), "not-a-form"]);
        const inPart = (id: string | undefined) => id !== undefined && some.has(id);
        expect(documentToFlowGraph(document, guideId, labels, some), `${String(document.id)} ${guideId}`).toEqual({
          nodes: whole.nodes.filter((n) => (n.kind === "step" ? inPart(n.id) : inPart(n.parentId))),
          edges: whole.edges.filter((e) => inPart(e.from) || inPart(e.to)),
        });
        expect(flowGraphOutline(document, guideId)).toEqual({ forms, edges: whole.edges.map((e) => e.id) });
      }
    }
  });

  it("names the forms drawing each field's row, and a form whose id reads as a row's", () => {
    const document = doc({
      steps: [
        box("a", { fields: ["x", "y"] }),
        box("p", { label: "Publish", fields: ["x"] }),
        box("u", { label: "Unpublish", unpublish: true, fields: ["x"] }),
        { op: "collect-fields", unpublish: true, fields: ["y"] },
      ],
    });
    expect(fieldRowForms(document)).toEqual({ byField: new Map([["x", ["a"]], ["y", ["a", "step-3"]]]), ambiguous: false });
    expect(fieldRowForms(doc({ steps: [box("field:x")] })).ambiguous).toBe(true);
  });
});

describe("the outline told from an earlier one", () => {
  const ids = (d: JsonObject) => stepsOf(d).map((s) => String(s.id));
  // Edits as the canvas's commands make them, and one that lists the steps and edges anew.
  const edits: [string, (d: JsonObject, pick: <T>(list: readonly T[]) => T) => JsonObject][] = [
    ["remove a form", (d, pick) => execute(d, removeForm(pick(ids(d)))).document],
    ["connect two forms", (d, pick) => execute(d, connectForms(pick(ids(d)), pick(ids(d)), pick(["always", "choice"] as const))).document],
    ["switch an edge", (d, pick) => {
      const edge = pick(guideOf(d).edges as JsonObject[]);
      return edge ? execute(d, switchEdgeKind(String(edge.from), String(edge.to), edge.kind === "choice" ? "always" : "choice")).document : d;
    }],
    ["list the edges the other way round", (d) => ({ ...d, flowGuides: [{ ...guideOf(d), edges: [...(guideOf(d).edges as JsonObject[])].reverse() }] })],
  ];

  it("equals the outline of the guide itself, after any sequence of edits", () => {
    for (let seed = 0; seed < 60; seed++) {
      const random = seededRandom(seed);
      const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T;
      let shown = normalizeFlowGuides(generatedDocument(seed));
      let outline = flowGraphOutline(shown);
      for (let step = 0; step < 8 && ids(shown).length > 1; step++) {
        const [name, edit] = pick(edits);
        const next = normalizeFlowGuides(edit(shown, pick));
        const told = outlineAfter(guideOf(shown), outline, guideOf(next));
        expect(told, `seed ${seed}, ${name}`).toEqual(flowGraphOutline(next));
        [shown, outline] = [next, told!];
      }
    }
  });

  it("is not told for a guide whose edges do not all join two forms", () => {
    const shown = doc({ steps: [box("a"), box("b")], edges: [{ from: "a", to: "b", kind: "always" }] });
    const next = doc({ steps: [box("a"), box("b")], edges: [{ from: "a", to: "b", kind: "always" }, { from: "a", to: "gone", kind: "always" }] });
    expect(outlineAfter(guideOf(shown), flowGraphOutline(shown), guideOf(next))).toBeUndefined();
    // A form taken away while its edge stays, the very edge `shown` held.
    const left = doc({ steps: [box("a")], edges: guideOf(shown).edges! });
    expect(outlineAfter(guideOf(shown), flowGraphOutline(shown), guideOf(left))).toBeUndefined();
  });
});
