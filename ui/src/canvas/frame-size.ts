// The graph takes the size of the frame around it. A frame hidden with its workspace measures 0 × 0;
// the graph keeps its last size meanwhile, so that the canvas is there the moment the workspace
// shows again, not only once the next size report has come (until then presses went past it).
// A canvas made while hidden was centred in no room at all: its first size brings a new canvas's view.
import type { Graph } from "@antv/x6";

/** Keeps the graph at the size of `frame` while it is shown; answers a function that stops it. */
export function followFrameSize(graph: Graph, frame: HTMLElement, firstSized: () => void): () => void {
  let unsized = frame.offsetWidth === 0 || frame.offsetHeight === 0;
  const observer = new ResizeObserver(() => {
    const { offsetWidth: width, offsetHeight: height } = frame;
    if (width === 0 || height === 0) return;
    graph.resize(width, height);
    if (!unsized) return;
    unsized = false;
    firstSized();
  });
  observer.observe(frame);
  return () => observer.disconnect();
}
