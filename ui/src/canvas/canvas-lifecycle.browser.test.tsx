// A canvas's life: it starts with the selection it is given, ends without reporting anything, and
// leaves nothing behind for the canvas after it.
import { act } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { centreOf, click, mountCanvas, settle, sleep, type Harness } from "./canvas-harness.tsx";
import type { JsonObject } from "./model.ts";
import { canvasPalette, ROLE_CHIP_SIZE } from "./palette.ts";

let h: Harness | undefined;
afterEach(() => {
  h?.unmount();
  h = undefined;
});

function twoForms(bAt = { x: 440, y: 80 }): JsonObject {
  return {
    id: "t",
    fields: [{ fieldId: "amount", label: "Amount", shape: { kind: "string" } }],
    flowGuides: [
      {
        id: "main",
        roles: ["Starter"],
        steps: [
          { op: "collect-fields", id: "A", label: "Order", fields: ["amount"], role: "Starter" },
          { op: "collect-fields", id: "B", label: "Review", fields: [], role: "Starter" },
        ],
        edges: [{ from: "A", to: "B", kind: "always" }],
        layout: { steps: { A: { x: 80, y: 80 }, B: bAt }, fields: { amount: { stepId: "A", order: 0 } } },
      },
    ],
  };
}

const bodyOf = (cell: Element | null) => cell?.querySelector("rect");
const selectionFrames = () => [...window.document.querySelectorAll<HTMLElement>(".x6-widget-selection-box")];

test("a new canvas draws the selection it is given", async () => {
  h = await mountCanvas(twoForms(), { selectedFormId: "B" });
  expect(bodyOf(h.cell("B"))?.getAttribute("stroke")).toBe(canvasPalette.selectedStroke);
  expect(bodyOf(h.cell("A"))?.getAttribute("stroke")).not.toBe(canvasPalette.selectedStroke);
});

test("the selected node has the selection frame: accent at 75 %, 2 px, a 3 px halo, 2 px outside it", async () => {
  h = await mountCanvas(twoForms());
  await click(h.cell("B")!);
  const [frame, ...more] = selectionFrames();
  expect(more).toHaveLength(0);
  const style = getComputedStyle(frame!);
  expect(style.borderTopWidth).toBe("2px");
  expect(style.borderTopStyle).toBe("solid");
  expect(style.borderTopColor).toMatch(/0\.75\)$/);
  expect(style.boxShadow).toMatch(/0\.18\) 0px 0px 0px 3px$/);
  // The frame's border lies 2 pixels outside the node on every side; presses go through to the node.
  const node = bodyOf(h.cell("B"))!.getBoundingClientRect();
  const box = frame!.getBoundingClientRect();
  expect([box.left - node.left, box.right - node.right].map(Math.round)).toEqual([-4, 4]);
  expect(style.pointerEvents).toBe("none");
});

test("a canvas being unmounted reports no selection change", async () => {
  h = await mountCanvas(twoForms());
  await click(h.cell("A")!);
  expect(h.calls).toContain("form(A)");
  const { calls } = h;
  calls.length = 0;
  h.unmount();
  h = undefined;
  await sleep(60);
  expect(calls).toEqual([]);
});

test("a role chip hovered when its canvas goes away is collapsed on the next canvas", async () => {
  h = await mountCanvas(twoForms());
  const chip = h.cell("role-chip:B")!;
  const at = centreOf(chip);
  await act(async () => {
    chip.dispatchEvent(new MouseEvent("mouseover", { bubbles: true, clientX: at.x, clientY: at.y }));
    chip.dispatchEvent(new MouseEvent("mouseenter", { bubbles: false, clientX: at.x, clientY: at.y }));
  });
  expect(Number(bodyOf(h.cell("role-chip:B"))?.getAttribute("width"))).toBeGreaterThan(ROLE_CHIP_SIZE);
  h.unmount();
  h = await mountCanvas(twoForms());
  expect(Number(bodyOf(h.cell("role-chip:B"))?.getAttribute("width"))).toBe(ROLE_CHIP_SIZE);
});

test("a pending label edit whose card never appears is given up, though the canvas renders meanwhile", async () => {
  const handled = vi.fn();
  h = await mountCanvas(twoForms(), { onPendingFieldLabelEditHandled: handled });
  await h.rerenderNow({ pendingFieldLabelEditId: "no-such-field" });
  await h.rerenderNow({ formFocusKey: 1 });
  await vi.waitFor(() => expect(handled).toHaveBeenCalledTimes(1), { timeout: 10000, interval: 50 });
  expect(h.root.querySelector(".field-label-editor")).toBeNull();
});

test("an edge is drawn where it crosses the view, though both its forms lie far outside it, from one's right port to the other's left port", async () => {
  h = await mountCanvas(twoForms({ x: 6000, y: 80 }));
  await settle();
  expect(h.cell("A")).toBeNull();
  expect(h.cell("B")).toBeNull();
  expect(h.root.querySelectorAll(".x6-edge")).toHaveLength(1);
  const points = [...(h.root.querySelector(".x6-edge path")?.getAttribute("d") ?? "").matchAll(/-?[\d.]+/g)].map(Number);
  // The ports sit halfway down the forms' sides (B, with no rows, is 100 high); the arrowhead
  // takes the line's last pixels.
  expect(points[0]).toBe(80 + 220);
  expect([points.at(-2)! > 5990, points.at(-1)]).toEqual([true, 80 + 50]);
});

test("a canvas hidden with its workspace is there the moment it shows again", async () => {
  h = await mountCanvas(twoForms());
  const host = h.root.querySelector<HTMLElement>(".canvas-host")!;
  const shown = host.getBoundingClientRect();
  expect(shown.width).toBeGreaterThan(0);
  h.root.style.display = "none";
  await settle();
  h.root.style.display = "flex";
  // Before any size report of the shown frame: a press here must meet the canvas.
  const now = host.getBoundingClientRect();
  expect([now.width, now.height]).toEqual([shown.width, shown.height]);
  const at = centreOf(h.cell("A")!);
  expect(window.document.elementFromPoint(at.x, at.y)?.closest(".canvas-host")).toBe(host);
});

test("a canvas made while its workspace is hidden shows its forms in view once the workspace shows", async () => {
  h = await mountCanvas(twoForms(), {}, true, true);
  await settle();
  h.root.style.display = "flex";
  await settle();
  const view = h.root.querySelector(".canvas-host")!.getBoundingClientRect();
  const at = centreOf(h.cell("A")!);
  expect(at.x > view.left && at.x < view.right && at.y > view.top && at.y < view.bottom, JSON.stringify({ at, view })).toBe(true);
});
