import { describe, expect, it } from "vitest";
import {
  addPublishField,
  addPublishStep,
  deleteField,
  deleteForm,
  ensureUnpublishPartner,
  movePublishField,
  removePublishField,
  replaceField,
  setEdgeKind,
} from "./document-ops.ts";
import type { JsonObject } from "./json.ts";

const guideOf = (d: JsonObject) => (d.flowGuides as JsonObject[])[0] as JsonObject;
const stepsOf = (d: JsonObject) => guideOf(d).steps as JsonObject[];
const byId = (d: JsonObject, id: string) => stepsOf(d).find((s) => s.id === id) as JsonObject;
const box = (id: string, extra: JsonObject = {}) => ({ op: "collect-fields", id, ...extra });

describe("Publish steps and their Unpublish partners", () => {
  const start: JsonObject = { id: "@a/t@1.0.0", fields: [], flowGuides: [{ id: "g", roles: ["Clerk"], steps: [box("f", { label: "Order", role: "Clerk" })], edges: [] }] };

  it("adds Publish and Unpublish joined by a choice edge, then Publish 2 and Unpublish 2", () => {
    const first = addPublishStep(start);
    const publish = byId(first.document, first.formId);
    expect(publish).toMatchObject({ label: "Publish", role: "Clerk", fields: [], publish: true });
    const unpublish = stepsOf(first.document).find((s) => s.unpublish === true) as JsonObject;
    expect(unpublish).toMatchObject({ label: "Unpublish", role: "Clerk", fields: [] });
    expect(guideOf(first.document).edges).toEqual([{ from: first.formId, to: unpublish.id, kind: "choice" }]);
    expect((guideOf(first.document).layout as JsonObject).steps).toEqual({
      [first.formId]: { x: 440, y: 80 },
      [unpublish.id as string]: { x: 800, y: 80 },
    });
    const second = addPublishStep(first.document);
    expect(stepsOf(second.document).map((s) => s.label)).toEqual(["Order", "Publish", "Unpublish", "Publish 2", "Unpublish 2"]);
  });

  it("creates the guide main with Form 1 for a document without guides", () => {
    const added = addPublishStep({ id: "@a/t@1.0.0", fields: [] });
    expect(guideOf(added.document)).toMatchObject({ id: "main", label: "Main" });
    expect(stepsOf(added.document).map((s) => s.label)).toEqual(["Form 1", "Publish", "Unpublish"]);
  });

  it("turns an Always edge to an existing partner into a choice edge and adds nothing", () => {
    const document = {
      flowGuides: [{ id: "g", steps: [box("p", { label: "Publish", fields: [] }), box("u", { label: "Unpublish" })], edges: [{ from: "p", to: "u", kind: "always" }] }],
    };
    const result = ensureUnpublishPartner(document);
    expect(result.formId).toBe("");
    expect(guideOf(result.document).edges).toEqual([{ from: "p", to: "u", kind: "choice" }]);
    expect(stepsOf(result.document)).toHaveLength(2);
    expect(ensureUnpublishPartner(start).formId).toBe("");
    expect(addPublishStep(document, "missing").formId).toBe("");
  });
});

describe("fields of a Publish step", () => {
  const document = { flowGuides: [{ id: "g", steps: [box("p", { label: "Publish", fields: ["a", "b"] }), box("f", { fields: ["a"] })] }] };

  it("adds, removes and moves listed fields", () => {
    expect(byId(addPublishField(document, "p", "c"), "p").fields).toEqual(["a", "b", "c"]);
    expect(byId(removePublishField(document, "p", "a"), "p").fields).toEqual(["b"]);
    expect(byId(movePublishField(document, "p", "b", -1), "p").fields).toEqual(["b", "a"]);
  });

  it.each([
    ["adding a listed field", () => addPublishField(document, "p", "a")],
    ["adding to an ordinary FormBox", () => addPublishField(document, "f", "c")],
    ["removing an unlisted field", () => removePublishField(document, "p", "c")],
    ["moving past the end", () => movePublishField(document, "p", "b", 1)],
    ["an unknown guide", () => addPublishField(document, "p", "c", "nope")],
  ])("%s returns the very document", (_, run) => {
    expect(run()).toBe(document);
  });
});

describe("setEdgeKind", () => {
  const document = {
    flowGuides: [
      {
        id: "g",
        roles: ["Clerk"],
        steps: [box("p", { label: "Publish", role: "System" }), box("a"), box("b")],
        edges: [
          { from: "p", to: "a", kind: "always" },
          { from: "p", to: "b", kind: "always" },
          { from: "p", to: "p", kind: "always" },
        ],
      },
    ],
  };

  it("returns the very document when the kind is already set", () => {
    expect(setEdgeKind(document, "p", "a", "always")).toBe(document);
    expect(setEdgeKind(document, "", "a", "choice")).toBe(document);
  });

  it("clears bounds when a self-loop becomes a choice and takes the system role off a step that needs a choice", () => {
    const withBounds = { flowGuides: [{ ...guideOf(document), steps: [box("p", { label: "Publish", role: "System", chooseMin: 1, chooseMax: 2 }), box("a")], edges: [{ from: "p", to: "a", kind: "always" }, { from: "p", to: "p", kind: "always" }] }] };
    expect(byId(setEdgeKind(withBounds, "p", "p", "choice"), "p")).not.toHaveProperty("chooseMin");
    // The Always self-loop alone meets a minimum of 1; with a second choice path someone must pick.
    const oneChoice = setEdgeKind(document, "p", "a", "choice");
    expect(byId(oneChoice, "p").role).toBe("System");
    const twoChoices = setEdgeKind(setEdgeKind(oneChoice, "p", "b", "choice"), "p", "p", "choice");
    expect(byId(twoChoices, "p").role).toBe("Clerk");
  });
});

describe("deleting", () => {
  const self = (field: string) => ({ process: "self", flow: "*", field, freshness: "copied" });
  const other = (field: string) => ({ process: "@a/other@1.0.0", flow: "*", field, freshness: "copied" });
  const document: JsonObject = {
    fields: [{ fieldId: "amount" }, { fieldId: "note" }, { fieldId: "price", rules: [{ rule: "balances-with", field: "amount" }], capabilities: [{ capability: "inventory-delta", commodityField: "amount" }] }],
    appearance: { title: ["amount"], subtitle: ["note", "amount"] },
    flowGuides: [
      {
        id: "g",
        steps: [
          box("f", {
            fields: ["amount", "note"],
            show: [self("amount"), other("amount"), self("price")],
            prefill: [
              { target: "note", from: self("amount") },
              { target: "note", from: other("amount") },
              { target: "amount", from: other("price") },
            ],
            layoutOrder: ["price", "amount", "note"],
          }),
          box("h", { label: "Hold", fields: ["price"] }),
        ],
        edges: [{ from: "f", to: "h", kind: "always" }],
        layout: { steps: { f: { x: 1, y: 1 }, h: { x: 2, y: 2 } }, fields: { amount: { stepId: "f", order: 1 }, price: { stepId: "h", order: 0 } } },
      },
    ],
  };

  it("deletes a FormBox with its edges and layout entries but keeps the field definitions", () => {
    const out = deleteForm(document, "h");
    expect(stepsOf(out).map((s) => s.id)).toEqual(["f"]);
    expect(guideOf(out).edges).toEqual([]);
    expect(guideOf(out).layout).toEqual({ steps: { f: { x: 1, y: 1 } }, fields: { amount: { stepId: "f", order: 1 } } });
    expect(out.fields).toBe(document.fields);
    expect(deleteForm(document, "nope")).toBe(document);
  });

  it("keeps a position named after the objects' prototype as a position of its own", () => {
    const parsed = JSON.parse(
      '{"flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a"},{"op":"collect-fields","id":"__proto__"}],"edges":[],"layout":{"steps":{"__proto__":{"x":1,"y":2},"a":{"x":3,"y":4}}}}]}',
    ) as JsonObject;
    const steps = (guideOf(deleteForm(parsed, "a")).layout as JsonObject).steps as JsonObject;
    expect(Object.getPrototypeOf(steps)).toBe(Object.prototype);
    expect(JSON.stringify(steps)).toBe('{"__proto__":{"x":1,"y":2}}');
  });

  it("deletes a field everywhere it is this process's, leaving other processes' references", () => {
    const out = deleteField(document, "amount");
    expect(byId(out, "f")).toEqual(
      box("f", {
        fields: ["note"],
        show: [other("amount"), self("price")],
        prefill: [{ target: "note", from: other("amount") }],
        layoutOrder: ["price", "note"],
      }),
    );
    expect((guideOf(out).layout as JsonObject).fields).toEqual({ price: { stepId: "h", order: 0 } });
    expect(out.appearance).toEqual({ subtitle: ["note"] });
    expect((out.fields as JsonObject[]).map((f) => f.fieldId)).toEqual(["note", "price"]);
    expect(deleteField(document, "nope")).toBe(document);
  });

  it("drops a prefill that only read the deleted field as its source", () => {
    const out = deleteField(document, "price");
    expect(byId(out, "f").prefill).toEqual([
      { target: "note", from: self("amount") },
      { target: "note", from: other("amount") },
      { target: "amount", from: other("price") },
    ]);
    const local = deleteField({ ...document, flowGuides: [{ id: "g", steps: [box("f", { fields: ["note"], prefill: [{ target: "note", from: self("price") }] })] }] }, "price");
    expect(byId(local, "f")).not.toHaveProperty("prefill");
  });

  describe("replaceField", () => {
    it("keeps the old id when the new one is taken", () => {
      const out = replaceField(document, "amount", { fieldId: "note", label: "Amount" });
      expect((out.fields as JsonObject[])[0]).toEqual({ fieldId: "amount", label: "Amount" });
      expect(out.flowGuides).toBe(document.flowGuides);
    });

    it("renames to a free id with blanks around it everywhere this process names the field", () => {
      const out = replaceField(document, "amount", { fieldId: " total ", label: "Total" });
      expect((out.fields as JsonObject[])[0]).toEqual({ fieldId: "total", label: "Total" });
      expect(byId(out, "f")).toMatchObject({
        fields: ["total", "note"],
        show: [self("total"), other("amount"), self("price")],
        prefill: [
          { target: "note", from: self("total") },
          { target: "note", from: other("amount") },
          { target: "total", from: other("price") },
        ],
        layoutOrder: ["price", "total", "note"],
      });
      expect((guideOf(out).layout as JsonObject).fields).toEqual({ total: { stepId: "f", order: 1 }, price: { stepId: "h", order: 0 } });
      expect(out.appearance).toEqual({ title: ["total"], subtitle: ["note", "total"] });
      expect((out.fields as JsonObject[])[2]).toEqual({
        fieldId: "price",
        rules: [{ rule: "balances-with", field: "total" }],
        capabilities: [{ capability: "inventory-delta", commodityField: "total" }],
      });
    });

    it("refuses an empty id or an unknown field", () => {
      expect(replaceField(document, "amount", { fieldId: "  " })).toBe(document);
      expect(replaceField(document, "nope", { fieldId: "x" })).toBe(document);
    });
  });
});
