import { expect, test } from "vitest";
import type { Graph } from "@antv/x6";
import { canvasState } from "./canvas-state.ts";
import { addFormNode } from "./form-cells.ts";
import { createCanvasGraph } from "./graph-setup.ts";
import { drawNow } from "./render-area.ts";
import { mouse } from "./canvas-harness.tsx";

// Where the dragged form's top left corner is asked to go, move by move: off every line, near the other
// form's left side, near both of its sides, near only its top, and off again.
const ASKED = [
  { x: 305, y: 203 },
  { x: 51, y: 203 },
  { x: 49, y: 52 },
  { x: 205, y: 44 },
  { x: 268, y: 371 },
  { x: 44, y: 371 },
];

/** Drags form "b" through the asked places and reads where it is after each move. */
function dragThrough(heldMoves: boolean): { seen: { x: number; y: number }[]; moved: number[] } {
  const container = document.createElement("div");
  container.style.cssText = "position:fixed;left:0;top:0;width:1000px;height:700px";
  document.body.appendChild(container);
  const graph: Graph = createCanvasGraph({ container, editable: () => true, edgeKind: () => "always", onEdgeStarted: () => {} });
  if (!heldMoves) canvasState(graph).caches.delete("snapped-moves");
  try {
    addFormNode(graph, { id: "a", x: 43, y: 47, title: "Still", data: {} });
    const b = addFormNode(graph, { id: "b", x: 400, y: 300, title: "Dragged", data: {} });
    drawNow(graph);
    let moves = 0;
    b.on("change:position", () => moves++);
    const el = graph.findViewByCell(b)!.container.querySelector("rect")!;
    const page = (p: { x: number; y: number }) => graph.localToClient(p.x + 30, p.y + 20);
    mouse("mousedown", el, page(b.getPosition()));
    const moved: number[] = [];
    const seen = ASKED.map((p) => {
      moves = 0;
      mouse("mousemove", el, page(p));
      moved.push(moves);
      return b.getPosition();
    });
    mouse("mouseup", el, page(ASKED.at(-1)!));
    return { seen, moved };
  } finally {
    graph.dispose();
    container.remove();
  }
}

test("a form dragged along the snaplines ends every move where the grid and the lines put it", () => {
  const held = dragThrough(true);
  const stock = dragThrough(false);
  expect(held.seen).toEqual(stock.seen);
  // The moves did meet the lines: the other form sits off the grid, and the dragged one was aligned with it.
  expect(held.seen.some((p) => p.x === 43)).toBe(true);
  expect(held.seen.some((p) => p.y === 47)).toBe(true);
  expect(held.seen[0]).toEqual({ x: 310, y: 200 });
  // Where the stock drag moved the form twice, it now moves once.
  expect(Math.max(...stock.moved)).toBe(2);
  expect(held.moved.every((n) => n <= 1)).toBe(true);
});
