import { describe, expect, it } from "vitest";
import { generatedDocument, seededRandom } from "../testing/generated-guides.ts";
import { kernelDocuments } from "../testing/kernel-documents.ts";
import { documentToFlowGraph, flowGraphToDocument } from "./flow-graph.ts";
import { guidesOf } from "./guide.ts";
import { isObject, type JsonObject } from "./json.ts";
import { ensureFlowGuide, normalizeFlowGuides, normalizeFlowGuidesFrom } from "./normalize.ts";
import { commitFormTitle } from "./labels.ts";
import { sameJsonText, type Json } from "./json.ts";
import { addPublishStep, deleteField, deleteForm, replaceField, setEdgeKind } from "./document-ops.ts";
import { addShowRef, moveFormRow } from "./known-values.ts";

const withGuides = kernelDocuments().filter((d) => guidesOf(d).length > 0);
const generated = Array.from({ length: 500 }, (_, seed) => generatedDocument(seed));
const guideIds = (d: JsonObject) => guidesOf(d).flatMap((g) => (isObject(g) && typeof g.id === "string" ? [g.id] : []));
const throughGraph = (d: JsonObject, guideId?: string) => flowGraphToDocument(d, documentToFlowGraph(d, guideId), guideId);

// Hundreds of documents per test: a busy machine can take longer than the default five seconds.
describe("normalisation and the graph round trip", { timeout: 120_000 }, () => {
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

  it("tidies the role list again after taking a system role off a step, so a second pass changes nothing", () => {
    const document = {
      flowGuides: [
        guide(
          [
            { op: "collect-fields", id: "p", label: "Publish", role: "System" },
            { op: "collect-fields", id: "u", label: "Unpublish", role: "System (Unpublish)" },
            { op: "collect-fields", id: "x", label: "X" },
            { op: "collect-fields", id: "y", label: "Y" },
          ],
          { roles: ["System"], edges: [{ from: "p", to: "x", kind: "choice" }, { from: "p", to: "y", kind: "choice" }] },
        ),
      ],
    };
    const g = (normalizeFlowGuides(document).flowGuides as JsonObject[])[0] as JsonObject;
    expect((g.steps as JsonObject[])[0]?.role).toBe("Starter");
    expect(g.roles).toEqual(["System (Unpublish)", "Starter"]);
  });

  it("always returns a new value, also for a document without guides", () => {
    const document = { id: "x" };
    const out = normalizeFlowGuides(document);
    expect(out).not.toBe(document);
    expect(out).toEqual(document);
  });
});

describe("normalising a document made from one in normal form", () => {
  const guideOf = (d: JsonObject) => guidesOf(d)[0] as JsonObject;
  const withGuide = (d: JsonObject, change: (g: JsonObject) => JsonObject): JsonObject => ({ ...d, flowGuides: [change(guideOf(d)), ...guidesOf(d).slice(1)] });
  const stepList = (g: JsonObject) => (g.steps as Json[]) ?? [];
  const edgeList = (g: JsonObject) => (g.edges as Json[]) ?? [];
  const idAt = (d: JsonObject, i: number) => String((stepList(guideOf(d))[i] as JsonObject | undefined)?.id ?? "");
  const replaceStep = (d: JsonObject, i: number, change: (s: JsonObject) => JsonObject) =>
    withGuide(d, (g) => ({ ...g, steps: stepList(g).map((s, j) => (j === i && isObject(s) ? change(s) : s)) }));
  const without = (s: JsonObject, key: string) => Object.fromEntries(Object.entries(s).filter(([k]) => k !== key)) as JsonObject;
  const addEdge = (d: JsonObject, edge: JsonObject) => withGuide(d, (g) => ({ ...g, edges: [...edgeList(g), edge] }));
  // Edits the operations make and edits that leave the normal form, each at a step picked by the test.
  const edits: [string, (d: JsonObject, i: number) => JsonObject][] = [
    ["rename", (d, i) => commitFormTitle(d, undefined, idAt(d, i), "Renamed")],
    ["delete a form", (d, i) => deleteForm(d, idAt(d, i))],
    ["move a row", (d, i) => moveFormRow(d, idAt(d, i), "a", 1)],
    ["show a known value", (d, i) => addShowRef(d, idAt(d, i), { process: "self", flow: "*", field: "e", freshness: "live" })],
    ["add a Publish step", (d) => addPublishStep(d).document],
    ["make an edge a choice", (d) => { const e = edgeList(guideOf(d))[0] as JsonObject | undefined; return e ? setEdgeKind(d, String(e.from), String(e.to), "choice") : d; }],
    ["a step without an id", (d, i) => replaceStep(d, i, (s) => ({ ...s, id: "" }))],
    ["a Publish label without the flag", (d, i) => replaceStep(d, i, (s) => ({ ...without(s, "publish"), label: "Publish", role: "Seller" }))],
    ["an Unpublish label", (d, i) => replaceStep(d, i, (s) => ({ ...without(s, "unpublish"), label: "Unpublish" }))],
    ["a system role", (d, i) => replaceStep(d, i, (s) => ({ ...s, role: "System" }))],
    ["a role not listed", (d, i) => replaceStep(d, i, (s) => ({ ...s, role: "Auditor" }))],
    ["bounds on a form", (d, i) => replaceStep(d, i, (s) => ({ ...s, chooseMin: 1, chooseMax: 2 }))],
    ["an edge to nowhere", (d, i) => addEdge(d, { from: idAt(d, i), to: "ghost", kind: "always" })],
    ["an edge twice", (d) => { const e = edgeList(guideOf(d))[0]; return isObject(e) ? addEdge(d, { ...e, kind: "choice" }) : d; }],
    ["a choice edge", (d, i) => addEdge(d, { from: idAt(d, i), to: idAt(d, 0), kind: "choice" })],
    ["edges copied", (d) => withGuide(d, (g) => ({ ...g, edges: edgeList(g).map((e) => (isObject(e) ? { ...e } : e)) }))],
    ["a step of another kind", (d) => withGuide(d, (g) => ({ ...g, steps: [...stepList(g), { op: "decide-next-step" }] }))],
    // The role list left as it was: another role in use, none, or one that leaves a listed role unused.
    ["a listed role given to another form", (d, i) => replaceStep(d, i, (s) => ({ ...s, role: String((guideOf(d).roles as Json[] | undefined)?.[0] ?? "Starter") }))],
    ["a role taken off", (d, i) => replaceStep(d, i, (s) => without(s, "role"))],
    ["a form's id changed", (d, i) => replaceStep(d, i, (s) => ({ ...s, id: `${String(s.id)}-2` }))],
    ["a form's id taken by another", (d, i) => replaceStep(d, i, (s) => ({ ...s, id: idAt(d, 0) }))],
    ["a form taken out, its edges left", (d, i) => withGuide(d, (g) => ({ ...g, steps: stepList(g).filter((_, j) => j !== i) }))],
    ["an edge without an end, or none at all", (d, i) => addEdge(withGuide(d, (g) => ({ ...g, edges: [...edgeList(g), null] })), { from: idAt(d, i) })],
    ["an edge replaced by one twice over", (d) => withGuide(d, (g) => { const [a, b] = edgeList(g); return isObject(a) && isObject(b) ? { ...g, edges: [a, { ...a }, ...edgeList(g).slice(2)] } : g; })],
    ["two steps swapped", (d, i) => withGuide(d, (g) => { const steps = [...stepList(g)]; [steps[0], steps[i]] = [steps[i]!, steps[0]!]; return { ...g, steps }; })],
  ];

  it("gives what the whole pass gives, after random edits of generated guides", () => {
    for (let seed = 0; seed < 400; seed++) {
      const random = seededRandom(seed);
      let shown = normalizeFlowGuides(generatedDocument(seed));
      for (let turn = 0; turn < 4; turn++) {
        const [name, edit] = edits[Math.floor(random() * edits.length)]!;
        const document = edit(shown, Math.floor(random() * stepList(guideOf(shown)).length));
        const whole = normalizeFlowGuides(document);
        const scoped = normalizeFlowGuidesFrom(shown, document);
        expect(sameJsonText(scoped.flowGuides, whole.flowGuides), `seed ${seed}, ${name}`).toBe(true);
        shown = sameJsonText(whole.flowGuides, document.flowGuides) ? document : whole;
      }
    }
  });

  it("hands back the very document when an edit keeps the normal form", () => {
    const shown = normalizeFlowGuides({ flowGuides: [{ id: "g", roles: ["Starter"], steps: [{ op: "collect-fields", id: "a", role: "Starter" }], edges: [] }] });
    const renamed = commitFormTitle(shown, undefined, "a", "Order");
    expect(normalizeFlowGuidesFrom(shown, renamed)).toBe(renamed);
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

describe("malformed documents", () => {
  // Documents come from files and the back end; odd shapes are skipped, never a crash.
  const odd: JsonObject[] = [
    { flowGuides: "junk" },
    { flowGuides: [null, 3, { id: "g", steps: "x", edges: {}, layout: [] }] },
    { fields: { a: 1 }, flowGuides: [{ steps: [null, "s", ["collect-fields"], { op: "collect-fields", id: 5, fields: [1, null], show: [null, 2, { field: 3 }], prefill: "p", layoutOrder: {} }], edges: [null, { from: 1 }], roles: [null, 2], incompatibleRoles: [1, { a: 2 }] }] },
    // As parsed from text, "__proto__" is an ordinary key.
    JSON.parse(
      '{"fields":[null,{"fieldId":"__proto__","label":"P"}],"flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"__proto__","fields":["__proto__"],"__proto__":{"polluted":true}}],"layout":{"steps":{"__proto__":{"x":1,"y":2}},"fields":null}}]}',
    ) as JsonObject,
  ];

  it.each(odd.map((d) => [JSON.stringify(d), d]))("%s goes through every operation", (_, document) => {
    const operations = [
      () => normalizeFlowGuides(document),
      () => ensureFlowGuide(document),
      () => throughGraph(document),
      () => throughGraph(normalizeFlowGuides(document)),
      () => addPublishStep(document),
      () => deleteField(document, "__proto__"),
      () => replaceField(document, "__proto__", { fieldId: "x" }),
      () => deleteForm(document, "__proto__"),
      () => setEdgeKind(document, "a", "b", "choice"),
      () => addShowRef(document, "__proto__", { field: "q" }),
      () => moveFormRow(document, "__proto__", "__proto__", 1),
    ];
    for (const operation of operations) expect(operation).not.toThrow();
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it("keeps keys named __proto__ as ordinary keys", () => {
    const document = odd[3] as JsonObject;
    const out = throughGraph(document);
    const guide = guidesOf(out)[0] as JsonObject;
    const step = (guide.steps as JsonObject[])[0] as JsonObject;
    expect(Object.keys(step)).toContain("__proto__");
    expect(Object.getPrototypeOf(step)).toBe(Object.prototype);
    expect(Object.keys((guide.layout as JsonObject).steps as JsonObject)).toEqual(["__proto__"]);
    expect(Object.keys((guide.layout as JsonObject).fields as JsonObject)).toEqual(["__proto__"]);
  });
});
