// Restyling every cell for each selection change is costly in X6 even when nothing changes, so each
// cell remembers the look it was last given and is restyled only when that look differs. The looks
// live on the node itself, which may not be on a canvas yet when it is given its first look.
import type { Node } from "@antv/x6";
import type { Attrs } from "./styles.ts";

const LOOKS = Symbol("looks");

type WithLooks = Node & { [LOOKS]?: Map<string, string> };

function looksOf(node: Node): Map<string, string> {
  const held = node as WithLooks;
  return (held[LOOKS] ??= new Map());
}

/** Sets `attrs` on the node unless the look named `look` under `slot` is already there. */
export function restyle(node: Node, slot: string, look: string, attrs: () => Attrs): void {
  const looks = looksOf(node);
  if (looks.get(slot) === look) return;
  looks.set(slot, look);
  node.setAttrs(attrs());
}

/** Records the look a node was created with, so the first restyle to that look is skipped. */
export function primeLook(node: Node, slot: string, look: string): void {
  looksOf(node).set(slot, look);
}

/** Forgets what a node was given, after something else changed its look. */
export function forgetLook(node: Node, slot: string): void {
  (node as WithLooks)[LOOKS]?.delete(slot);
}
