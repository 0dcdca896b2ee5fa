// Screens tested under happy-dom mount this in place of the canvas: X6 needs SVG geometry that
// happy-dom does not have, so the canvas itself is tested in the browser engine.
import { vi } from "vitest";

vi.mock("./index.ts", () => ({
  FlowGuideCanvas: ({ mode }: { mode?: string }) => (
    <div className="canvas-host-wrap">
      <div className={mode === "monitor" ? "canvas-host canvas-host--monitor" : "canvas-host"} aria-label="FlowGuide canvas" />
    </div>
  ),
}));
