// Counts the changes to a graph that one pass over it reads, so that the pass can tell it would
// change nothing: nothing it depends on changed since it last ran to the end. The counters belong
// to the canvas; most passes ask the canvas's version instead (canvas-state.ts).
import type { Graph } from "@antv/x6";
import { canvasCache } from "./canvas-state.ts";

export interface ChangeCounter {
  readonly value: number;
}

interface Counted {
  events: readonly string[];
  /** Counts an event only when this says it matters; every event counts without it. */
  matters?: (event: string, args: { current?: unknown; previous?: unknown }) => boolean;
}

const labelText = (attrs: unknown): unknown => (attrs as { label?: { text?: unknown } } | undefined)?.label?.text;

/** Counts attribute changes only when they change a title: restyling changes no title. */
export const titleChangesOnly = (event: string, { current, previous }: { current?: unknown; previous?: unknown }): boolean =>
  event !== "node:change:attrs" || labelText(current) !== labelText(previous);

export function changeCounter(graph: Graph, name: string, counted: Counted): ChangeCounter {
  const byName = canvasCache(graph, "change-counters", () => new Map<string, { value: number }>());
  let counter = byName.get(name);
  if (!counter) {
    const created = { value: 0 };
    for (const event of counted.events) {
      graph.on(event, (args: { current?: unknown; previous?: unknown }) => {
        if (!counted.matters || counted.matters(event, args)) created.value++;
      });
    }
    byName.set(name, created);
    counter = created;
  }
  return counter;
}
