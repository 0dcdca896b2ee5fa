import { describe, expect, it } from "vitest";
import type { JsonObject } from "../../bridge/records.ts";
import { addFieldToDocument, placeFieldInForm } from "./field-placement.ts";

function doc(steps: JsonObject[], extra: JsonObject = {}): JsonObject {
  return {
    id: "@a/b@1.0.0",
    fields: [{ fieldId: "f" }, { fieldId: "g" }],
    flowGuides: [{ id: "main", roles: ["Clerk"], steps, edges: [], layout: { steps: { a: { x: 1, y: 2 } }, fields: {} }, ...extra }],
  };
}
const guide = (d: JsonObject) => (d.flowGuides as JsonObject[])[0]!;
const step = (d: JsonObject, i: number) => (guide(d).steps as JsonObject[])[i]!;

describe("placing a field", () => {
  it("changes nothing when an ordinary form already holds the field", () => {
    const d = doc([{ op: "collect-fields", id: "a", fields: ["f"] }]);
    expect(placeFieldInForm(d, "f", "a")).toEqual({ document: d, createdFormId: null });
  });

  it("appends to the target form, keeping its row order, and records the field's layout entry", () => {
    const d = doc([{ op: "collect-fields", id: "a", fields: ["g"], layoutOrder: ["g"] }]);
    const { document, createdFormId } = placeFieldInForm(d, "f", "a");
    expect(createdFormId).toBeNull();
    expect(step(document, 0)).toMatchObject({ fields: ["g", "f"], layoutOrder: ["g", "f"] });
    expect((guide(document).layout as JsonObject).fields).toEqual({ f: { stepId: "a", order: 1 } });
  });

  it("fills the first empty ordinary form, never a system form, and gives it a position when it has none", () => {
    const d = doc([
      { op: "collect-fields", id: "sys", fields: [], role: " System " },
      { op: "collect-fields", id: "a", fields: ["g"] },
      { op: "collect-fields", id: "e", fields: [] },
    ]);
    const { document, createdFormId } = placeFieldInForm(d, "f", "sys");
    expect(createdFormId).toBe("e");
    expect(step(document, 2)).toMatchObject({ fields: ["f"], layoutOrder: ["f"] });
    expect((guide(document).layout as JsonObject).steps).toEqual({ a: { x: 1, y: 2 }, e: { x: 80, y: 80 } });
  });

  it("creates the next automatic form at the default position of its index, with the Starter role", () => {
    const d = doc([
      { op: "collect-fields", id: "a", label: "Unnamed-Form-4", fields: ["g"] },
      { op: "decide-next-step", id: "d" },
      { op: "collect-fields", id: "b", label: "Review", fields: ["g"] },
      { op: "collect-fields", id: "c", fields: ["g"] },
    ]);
    const { document, createdFormId } = placeFieldInForm(d, "f", null);
    const created = step(document, 4);
    expect(created).toMatchObject({ op: "collect-fields", id: createdFormId, label: "Unnamed-Form-5", fields: ["f"], layoutOrder: ["f"], role: "Starter" });
    expect(((guide(document).layout as JsonObject).steps as JsonObject)[createdFormId!]).toEqual({ x: 440, y: 360 });
    expect(guide(document).roles).toEqual(["Clerk", "Starter"]);
  });

  it("creates a FlowGuide first when the document has none", () => {
    const { document } = placeFieldInForm({ id: "@a/b@1.0.0", fields: [{ fieldId: "f" }] }, "f", null);
    expect(step(document, 0)).toMatchObject({ label: "Form 1", fields: ["f"] });
  });

  it("a new field is named by its count and uses the given profile", () => {
    const d = doc([{ op: "collect-fields", id: "a", fields: [] }]);
    const added = addFieldToDocument(d, "a", "@varirev/multiline-text@1.0.0");
    expect((added.document.fields as JsonObject[])[2]).toEqual({ fieldId: added.fieldId, label: "Field 3", uses: "@varirev/multiline-text@1.0.0" });
    expect(step(added.document, 0).fields).toEqual([added.fieldId]);
  });
});
