import { render, screen } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { FlowGuideCanvas } from "./canvas-slot.tsx";

vi.mock("../../canvas/index.ts", async () => {
  const { createElement } = await import("react");
  return { FlowGuideCanvas: () => createElement("div", { className: "canvas-host", "aria-label": "FlowGuide canvas" }) };
});

const props = { document: {}, edgeKind: "always" as const, onSelectedFormChange: () => {}, onChange: () => {} };

it("a canvas mounted once its script has come is drawn at once, with no waiting canvas in its place", async () => {
  const first = render(<FlowGuideCanvas {...props} />);
  expect(screen.getByLabelText("FlowGuide canvas").getAttribute("aria-busy")).toBe("true");
  await screen.findByLabelText("FlowGuide canvas", { selector: ".canvas-host:not([aria-busy])" });
  first.unmount();
  // As when a document is opened: the canvas is made anew.
  render(<FlowGuideCanvas {...props} />);
  expect(screen.getByLabelText("FlowGuide canvas").getAttribute("aria-busy")).toBeNull();
});
