// The arrowhead at an edge's end. The graph library works out the shape of a "block" arrowhead
// from its size afresh at every drawing of every edge, parsing and measuring its path each time,
// and then finds it already defined on the page: the shape of one size is worked out once.
import { Registry } from "@antv/x6";

type MarkerArgs = Parameters<typeof Registry.Marker.presets.block>[0];

export function registerArrowheads(): void {
  const block = Registry.Marker.presets.block;
  const made = new Map<string, ReturnType<typeof block>>();
  const sameBlock = (args: MarkerArgs) => {
    const key = JSON.stringify(args);
    let shape = made.get(key);
    if (!shape) made.set(key, (shape = block(args)));
    return { ...shape };
  };
  Registry.Marker.registry.register("block", sameBlock, true);
}
