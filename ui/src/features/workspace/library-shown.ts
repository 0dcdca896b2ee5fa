// The Library's first lists on the screen, and what waits for them. The canvas's script is large
// and the first screen needs none of it: fetched and run at the workspace's first render, it held
// the painting of the Library back. It is fetched once the Library has been painted, or once its
// lists could not be had (nothing else would then bring the canvas).
import { useLayoutEffect, useState } from "react";
import { afterNextPaint } from "./after-paint.ts";
import { fetchCanvas } from "./canvas-slot.tsx";
import { LIBRARY_SHOWN_MARK } from "./library-load.ts";

/**
 * Marks when the Library was first painted with its lists, for the start-up benchmark, and then
 * fetches the canvas's script; answers whether the canvas may be drawn.
 */
export function useCanvasAfterLibrary(listed: boolean, failed: boolean): boolean {
  const [canvasWanted, setCanvasWanted] = useState(false);
  useLayoutEffect(() => {
    if (canvasWanted || !(listed || failed)) return;
    const want = () => {
      fetchCanvas().catch(() => undefined); // a canvas that cannot be had shows why
      setCanvasWanted(true);
    };
    if (!listed) return want();
    return afterNextPaint((paintedAt) => {
      performance.mark(LIBRARY_SHOWN_MARK, { startTime: paintedAt });
      want();
    });
  }, [canvasWanted, listed, failed]);
  return canvasWanted;
}
