import { afterEach, describe, expect, test } from "vitest";
import { centreOf, click, drag, mountCanvas, settle, type Harness } from "./canvasHarness.tsx";
import type { JsonObject } from "./model.ts";

let h: Harness | undefined;
afterEach(() => {
  h?.unmount();
  h = undefined;
});

const guideOf = (d: JsonObject) => (d.flowGuides as JsonObject[])[0]!;
const stepsOf = (d: JsonObject) => guideOf(d).steps as JsonObject[];
const stepOf = (d: JsonObject, id: string) => stepsOf(d).find((s) => s.id === id)!;

function sample(withLayout = true): JsonObject {
  const guide: JsonObject = {
    id: "main",
    label: "Main",
    roles: ["Starter"],
    steps: [
      { op: "collect-fields", id: "A", label: "Order", fields: ["amount", "note"], role: "Starter", show: [{ process: "self", flow: "*", field: "seen", freshness: "live" }] },
      { op: "collect-fields", id: "B", label: "Review", fields: [], role: "Starter" },
      { op: "collect-fields", id: "P", label: "Publish", fields: [], publish: true, role: "Starter" },
    ],
    edges: [
      { from: "A", to: "B", kind: "always" },
      { from: "A", to: "P", kind: "always" },
    ],
  };
  if (withLayout) {
    guide.layout = {
      steps: { A: { x: 80, y: 80 }, B: { x: 440, y: 80 }, P: { x: 80, y: 380 } },
      fields: { amount: { stepId: "A", order: 0 }, note: { stepId: "A", order: 1 } },
    };
  }
  return {
    id: "t",
    label: "T",
    fields: [
      { fieldId: "amount", label: "Amount", shape: { kind: "string" }, required: true },
      { fieldId: "note", label: "Note", shape: { kind: "string" } },
      { fieldId: "seen", label: "Seen", shape: { kind: "string" } },
    ],
    flowGuides: [guide],
  };
}

describe("redraw", () => {
  test("a guide without positions gets the default grid first, then draws", async () => {
    h = await mountCanvas(sample(false));
    const positioned = h.changes.find((d) => guideOf(d).layout !== undefined)!;
    expect((guideOf(positioned).layout as JsonObject).steps).toEqual({ A: { x: 80, y: 80 }, B: { x: 440, y: 80 }, P: { x: 800, y: 80 } });
    expect(h.cell("A")).not.toBeNull();
  });

  test("in monitor mode the grid is drawn and nothing is written", async () => {
    h = await mountCanvas(sample(false), { mode: "monitor" });
    expect(h.changes).toEqual([]);
    expect(h.cell("P")).not.toBeNull();
  });
});

describe("selection", () => {
  test("pressing a field card reports its form before the field, and both badges as null", async () => {
    h = await mountCanvas(sample());
    h.calls.length = 0;
    await click(h.cell("field:note")!);
    expect(h.calls.slice(0, 5)).toEqual(["role(null)", "form(A)", "field(note)", "outgoing(null)", "incoming(null)"]);
  });

  test("pressing a path badge reports the badge, the other badge, the form and the field", async () => {
    h = await mountCanvas(sample());
    h.calls.length = 0;
    await click(h.cell("path-badge:A")!);
    expect(h.calls.slice(0, 5)).toEqual(["role(null)", "outgoing(A)", "incoming(null)", "form(A)", "field(null)"]);
  });

  test("a press with a modifier key does nothing", async () => {
    h = await mountCanvas(sample());
    h.calls.length = 0;
    await click(h.cell("path-badge:A")!, undefined, { shiftKey: true });
    expect(h.calls).toEqual([]);
  });
});

describe("dragging", () => {
  test("a form dragged 200 to the right stores its new position", async () => {
    h = await mountCanvas(sample());
    const form = h.cell("B")!;
    const from = centreOf(form);
    await drag(form, { x: from.x + 200 * 1.4, y: from.y });
    const layout = guideOf(h.latest()).layout as JsonObject;
    const b = (layout.steps as JsonObject).B as { x: number; y: number };
    // The pointer snaps to the 10-unit grid, so the form lands within one grid step of 640.
    expect(Math.abs(b.x - 640)).toBeLessThanOrEqual(10);
    expect(b.y).toBe(80);
  });
});
