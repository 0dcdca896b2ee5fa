import { render, screen } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { FlowGuideCanvas, type SelectionSeen } from "./canvas-slot.tsx";

// The test runner answers the import with an error of its own, which names the failed mock.
vi.mock("../../canvas/index.ts", () => {
  throw new Error("unreadable");
});

it("shows the canvas waiting while its script comes, and why in its place when it cannot be had; neither sees a form", async () => {
  // React reports the error the slot catches; it is the one expected here.
  const reported = vi.spyOn(console, "error").mockImplementation(() => {});
  const seenRef: { current: SelectionSeen | null } = { current: null };
  const { unmount } = render(
    <FlowGuideCanvas document={{}} edgeKind="always" selectedFormId="a" onSelectedFormChange={() => {}} onChange={() => {}} seenRef={seenRef} />,
  );
  expect(screen.getByLabelText("FlowGuide canvas").getAttribute("aria-busy")).toBe("true");
  expect(seenRef.current?.("a", null)).toBe(false);
  expect((await screen.findByRole("alert")).textContent).toContain("error when mocking a module");
  expect(screen.queryByLabelText("FlowGuide canvas")).toBeNull();
  expect(seenRef.current?.("a", null)).toBe(false);
  unmount();
  expect(seenRef.current).toBeNull();
  expect(reported).toHaveBeenCalled();
  reported.mockRestore();
});
