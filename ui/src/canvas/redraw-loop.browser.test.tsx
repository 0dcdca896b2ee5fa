import { expect, test, vi } from "vitest";
import { mountCanvas } from "./canvas-harness.tsx";
import type { JsonObject } from "./model.ts";

// A normalisation that never settles: every pass gives guides that differ from the ones it was given.
vi.mock("./model.ts", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./model.ts")>();
  let pass = 0;
  return {
    ...actual,
    normalizeFlowGuides: (document: JsonObject) => {
      const normalised = actual.normalizeFlowGuides(document);
      const guides = (normalised.flowGuides as JsonObject[]).map((guide) => ({ ...guide, label: `pass ${++pass}` }));
      return { ...normalised, flowGuides: guides };
    },
  };
});

test("a redraw whose normalised copy never settles hands it back once, logs it and draws it", async () => {
  const logged = vi.spyOn(console, "error").mockImplementation(() => {});
  const document: JsonObject = {
    id: "t",
    fields: [],
    flowGuides: [
      {
        id: "main",
        roles: ["Starter"],
        steps: [{ op: "collect-fields", id: "A", label: "Order", fields: [], role: "Starter" }],
        edges: [],
        layout: { steps: { A: { x: 80, y: 80 } } },
      },
    ],
  };
  const h = await mountCanvas(document);
  expect(h.changes.map((d) => (d.flowGuides as JsonObject[])[0]!.label)).toEqual(["pass 1"]);
  expect(logged.mock.calls.map((call) => call[0])).toEqual(["normalizeFlowGuides did not settle; drawing the normalised copy"]);
  expect(h.cell("A")?.textContent).toContain("Order");
  h.unmount();
  logged.mockRestore();
});
