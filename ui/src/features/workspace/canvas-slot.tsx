// The FlowGuide canvas as the workspaces host it. The canvas and its graph library are a script of
// their own, fetched once the Library is up: the first screen needs neither, and the page's first
// load stays small. Until it has come the canvas's place shows the canvas waiting.
import { useEffect, useLayoutEffect, useState, type ComponentType } from "react";
import { errorText } from "../../bridge/command-client.ts";
import type { FlowGuideCanvasProps } from "../../canvas/index.ts";

export type { FlowGuideCanvasProps, EdgeKind, SelectionSeen } from "../../canvas/index.ts";

type Canvas = ComponentType<FlowGuideCanvasProps>;

/** Fetches the canvas's script; the page fetches a script once, however often it is asked for. */
export const fetchCanvas = () => import("../../canvas/index.ts");

const waiting = (
  <div className="canvas-host-wrap">
    <div className="canvas-host canvas-host--fetching" aria-label="FlowGuide canvas" aria-busy="true" />
  </div>
);

/** The canvas's script as this slot has it: not yet, the canvas, or why it cannot be had. */
type Fetched = { canvas: Canvas } | { reason: unknown } | null;

export function FlowGuideCanvas(props: FlowGuideCanvasProps) {
  const [fetched, setFetched] = useState<Fetched>(null);
  useEffect(() => {
    let mounted = true;
    fetchCanvas().then(
      (module) => mounted && setFetched({ canvas: module.FlowGuideCanvas }),
      (reason: unknown) => mounted && setFetched({ reason }),
    );
    return () => {
      mounted = false;
    };
  }, []);
  // Until the canvas is there, the user sees nothing on it, so no key acts on a form.
  const seenRef = props.seenRef;
  const shown = fetched !== null && "canvas" in fetched;
  useLayoutEffect(() => {
    if (!seenRef || shown) return;
    const nothing = () => false;
    seenRef.current = nothing;
    return () => {
      if (seenRef.current === nothing) seenRef.current = null;
    };
  }, [seenRef, shown]);
  if (fetched === null) return waiting;
  if ("reason" in fetched) {
    return (
      <div className="canvas-host-wrap">
        <p className="canvas-unavailable" role="alert">
          {errorText(fetched.reason)}
        </p>
      </div>
    );
  }
  return <fetched.canvas {...props} />;
}
