// A real X6 graph on a page element, for the canvas tests that run in the browser engine.
import { Graph } from "@antv/x6";
import { Selection } from "@antv/x6-plugin-selection";
import { registerCanvasShapes } from "./shapes.ts";

export function makeTestGraph(): { graph: Graph; container: HTMLElement; dispose: () => void } {
  registerCanvasShapes();
  const container = document.createElement("div");
  container.style.width = "1000px";
  container.style.height = "700px";
  document.body.appendChild(container);
  const graph = new Graph({ container, grid: { visible: true, size: 10 } });
  graph.use(new Selection({ enabled: true, multiple: false, rubberband: false }));
  return {
    graph,
    container,
    dispose: () => {
      graph.dispose();
      container.remove();
    },
  };
}
