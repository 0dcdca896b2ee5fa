// Restyling every cell for each selection change is costly in X6 even when nothing changes, so each
// cell remembers the look it was last given and is restyled only when that look differs.
import type { Node } from "@antv/x6";
import type { Attrs } from "./styles.ts";

const applied = new WeakMap<Node, Map<string, string>>();

/** Sets `attrs` on the node unless the look named `look` under `slot` is already there. */
export function restyle(node: Node, slot: string, look: string, attrs: () => Attrs): void {
  let looks = applied.get(node);
  if (!looks) {
    looks = new Map();
    applied.set(node, looks);
  }
  if (looks.get(slot) === look) return;
  looks.set(slot, look);
  node.setAttrs(attrs());
}

/** Records the look a node was created with, so the first restyle to that look is skipped. */
export function primeLook(node: Node, slot: string, look: string): void {
  const looks = applied.get(node) ?? new Map<string, string>();
  looks.set(slot, look);
  applied.set(node, looks);
}

/** Forgets what a node was given, after something else changed its look. */
export function forgetLook(node: Node, slot: string): void {
  applied.get(node)?.delete(slot);
}
