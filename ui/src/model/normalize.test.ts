import { describe, expect, it } from "vitest";
import { generatedDocument } from "../testing/generated-guides.ts";
import { kernelDocuments } from "../testing/kernel-documents.ts";
import { documentToFlowGraph, flowGraphToDocument } from "./flow-graph.ts";
import { guidesOf } from "./guide.ts";
import { isObject, type JsonObject } from "./json.ts";
import { ensureFlowGuide, normalizeFlowGuides } from "./normalize.ts";

const withGuides = kernelDocuments().filter((d) => guidesOf(d).length > 0);
const generated = Array.from({ length: 500 }, (_, seed) => generatedDocument(seed));
const guideIds = (d: JsonObject) => guidesOf(d).flatMap((g) => (isObject(g) && typeof g.id === "string" ? [g.id] : []));
const throughGraph = (d: JsonObject, guideId?: string) => flowGraphToDocument(d, documentToFlowGraph(d, guideId), guideId);

describe("normalisation and the graph round trip", () => {
  it("has carried documents with guides to check", () => {
    expect(withGuides.length).toBeGreaterThan(10);
  });

  it.each([
    ["carried", withGuides],
    ["generated", generated],
  ])("normalising twice equals normalising once (%s documents)", (_, documents) => {
    for (const document of documents) {
      const once = normalizeFlowGuides(document);
      expect(normalizeFlowGuides(once), String(document.id)).toEqual(once);
    }
  });

  it.each([
    ["carried", withGuides],
    ["generated", generated],
  ])("document to graph to document is stable on a second pass (%s documents)", (_, documents) => {
    for (const document of documents) {
      for (const start of [document, normalizeFlowGuides(document)]) {
        for (const guideId of guideIds(start)) {
          const once = throughGraph(start, guideId);
          expect(throughGraph(once, guideId), `${String(document.id)} ${guideId}`).toEqual(once);
        }
      }
    }
  });

  it("never writes a member under an older name next to its current one", () => {
    const older = ["choose-min", "unlockNumber", "unlock-number", "choose-max", "maxNumber", "max-number",
      "continue-amount", "enableNumber", "enable-number", "cancel-amount", "cancelNumber", "cancel-number", "assignment-strategy"];
    for (const document of generated) {
      const guide = guidesOf(throughGraph(document))[0] as JsonObject;
      for (const step of guide.steps as JsonObject[]) {
        if (step.op === "collect-fields") expect(Object.keys(step).filter((k) => older.includes(k))).toEqual([]);
      }
    }
  });
});

describe("normalizeFlowGuides", () => {
  const guide = (steps: JsonObject[], extra: JsonObject = {}) => ({ id: "g", steps, ...extra });

  it("gives steps without an id their index, marks Publish and Unpublish steps and drops edges to other steps", () => {
    const document = {
      flowGuides: [
        guide(
          [
            { op: "collect-fields", id: "p", label: "Publish", role: "Clerk" },
            { op: "decide-next-step", id: "d" },
            { op: "collect-fields", label: "Unpublish", fields: ["x"] },
            { op: "collect-fields", id: "", label: "Other" },
          ],
          { edges: [{ from: "p", to: "d", kind: "always" }, { from: "p", to: "step-2", kind: "always" }, { from: "p", to: "step-2", kind: "choice" }] },
        ),
      ],
    };
    const out = normalizeFlowGuides(document);
    const g = (out.flowGuides as JsonObject[])[0] as JsonObject;
    expect(g.steps).toEqual([
      { op: "collect-fields", id: "p", label: "Publish", role: "Clerk", publish: true },
      { op: "decide-next-step", id: "d" },
      { op: "collect-fields", label: "Unpublish", fields: [], id: "step-2", unpublish: true },
      { op: "collect-fields", id: "step-3", label: "Other" },
    ]);
    expect(g.edges).toEqual([{ from: "p", to: "step-2", kind: "choice" }]);
    expect(g.roles).toEqual(["Clerk"]);
  });

  it("always returns a new value, also for a document without guides", () => {
    const document = { id: "x" };
    const out = normalizeFlowGuides(document);
    expect(out).not.toBe(document);
    expect(out).toEqual(document);
  });
});

describe("ensureFlowGuide", () => {
  it("gives a document without guides the guide main with its FormBox Form 1", () => {
    const out = ensureFlowGuide({ id: "x", fields: [] });
    const g = (out.flowGuides as JsonObject[])[0] as JsonObject;
    expect(g).toMatchObject({ id: "main", label: "Main", roles: ["Starter"], edges: [] });
    expect(g.steps).toEqual([{ op: "collect-fields", id: expect.any(String), fields: [], label: "Form 1", role: "Starter" }]);
    expect(g).not.toHaveProperty("layout");
  });

  it("normalises a document that has a guide", () => {
    const document = { flowGuides: [{ id: "g", steps: [{ op: "collect-fields", label: "Publish" }] }] };
    expect(ensureFlowGuide(document)).toEqual(normalizeFlowGuides(document));
  });
});
