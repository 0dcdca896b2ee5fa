// The FlowGuide canvas as the workspaces host it. The canvas and its graph library are a script of
// their own, fetched once the Library is up: the first screen needs neither, and the page's first
// load stays small. Until it has come the canvas's place shows the canvas waiting. A slot told to
// wait starts no fetch: rendering the script's component would start it at once.
import { Component, lazy, memo, Suspense, useLayoutEffect, type ReactNode } from "react";
import { errorText } from "../../bridge/command-client.ts";
import type { FlowGuideCanvasProps, SelectionSeen } from "../../canvas/index.ts";

export type { FlowGuideCanvasProps, EdgeKind, SelectionSeen } from "../../canvas/index.ts";

/** Fetches the canvas's script, once however often it is asked for, as the page fetches a script. */
let fetching: Promise<typeof import("../../canvas/index.ts")> | undefined;
export const fetchCanvas = () => (fetching ??= import("../../canvas/index.ts"));

// Once the script has come, a canvas mounted afresh (a document opened, say) is drawn at once,
// without a frame of the waiting canvas in its place.
const FetchedCanvas = lazy(async () => ({ default: (await fetchCanvas()).FlowGuideCanvas }));

type SeenRef = { current: SelectionSeen | null } | undefined;

/** Until the canvas is there, the user sees nothing on it, so no key acts on a form. */
function NothingSeen({ seenRef }: { seenRef: SeenRef }) {
  useLayoutEffect(() => {
    if (!seenRef) return;
    const nothing = () => false;
    seenRef.current = nothing;
    return () => {
      if (seenRef.current === nothing) seenRef.current = null;
    };
  }, [seenRef]);
  return null;
}

const waiting = (seenRef: SeenRef) => (
  <div className="canvas-host-wrap">
    <NothingSeen seenRef={seenRef} />
    <div className="canvas-host canvas-host--fetching" aria-label="FlowGuide canvas" aria-busy="true" />
  </div>
);

/** The canvas, or in its place why its script cannot be had. */
class Unavailable extends Component<{ seenRef: SeenRef; children: ReactNode }, { reason?: unknown; failed: boolean }> {
  override state: { reason?: unknown; failed: boolean } = { failed: false };

  static getDerivedStateFromError(reason: unknown) {
    return { reason, failed: true };
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="canvas-host-wrap">
        <NothingSeen seenRef={this.props.seenRef} />
        <p className="canvas-unavailable" role="alert">
          {errorText(this.state.reason)}
        </p>
      </div>
    );
  }
}

export interface CanvasSlotProps extends FlowGuideCanvasProps {
  /** False while the page has more urgent work than fetching the canvas's script; true by default. */
  scriptWanted?: boolean;
}

// Drawn again only when its props change: the host keeps its handlers from render to render.
export const FlowGuideCanvas = memo(function FlowGuideCanvas({ scriptWanted = true, ...props }: CanvasSlotProps) {
  if (!scriptWanted) return waiting(props.seenRef);
  return (
    <Unavailable seenRef={props.seenRef}>
      <Suspense fallback={waiting(props.seenRef)}>
        <FetchedCanvas {...props} />
      </Suspense>
    </Unavailable>
  );
});
