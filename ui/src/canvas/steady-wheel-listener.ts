// The graph library takes its listeners off the canvas at every press and puts them back at the
// release, its wheel listener among them. WebKit restyles and lays out the whole page each time a
// wheel listener is added to or removed from it (it works out anew where the page takes the wheel),
// some 40 ms on a page that shows a large guide: every click, drag and pan paid that twice. One
// more wheel listener on the canvas, kept in the library's own store of listeners, holds the page's
// listener in place while the library's comes and goes.
import { Dom, type Graph } from "@antv/x6";

const STEADY = "mousewheel.steady-wheel-listener";

/** Keeps the canvas's wheel listener on the page between presses; answers how to stop. */
export function keepWheelListener(graph: Graph): () => void {
  const container = graph.view.container;
  Dom.Event.on(container, STEADY, () => {});
  return () => Dom.Event.off(container, STEADY);
}
