// Where an edge meets a form: the middle of the port it is drawn to. The graph library finds that
// middle by measuring the port's drawing on the page, which lays the page out in the middle of
// drawing an edge, at every edge drawn and every move of a drag; the middle follows from the node's
// box and port layout alone, which the library knows without the page.
import { Registry } from "@antv/x6";

/** The anchor of every edge end: the middle of its port, else of the element it meets. */
export const PORT_MIDDLE_ANCHOR = "port-middle";

const middleOfElement = Registry.NodeAnchor.presets.center;

const portMiddle: Registry.NodeAnchor.CommonDefinition = function (view, magnet, ref, args, type) {
  const node = view.cell;
  const edge = this.cell;
  const terminal = edge.getTerminal(type);
  const port = terminal && "port" in terminal ? terminal.port : undefined;
  if (port != null && node.hasPort(port) && !node.getAngle()) return node.getConnectionPoint(edge, type);
  return middleOfElement.call(this, view, magnet, ref, args, type);
};

export function registerPortAnchor(): void {
  Registry.NodeAnchor.registry.register(PORT_MIDDLE_ANCHOR, portMiddle, true);
}
