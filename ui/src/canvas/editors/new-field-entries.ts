// Where the "New Field" buttons stand: one on every empty form that takes fields, placed over the
// form through the graph's transform.
import type { Graph } from "@antv/x6";
import { canvasState } from "../canvas-state.ts";
import { boxOf, childFieldCards, childKnownRows, dataOf, formNodes, isPublishOrUnpublishNode } from "../cells.ts";
import { newFieldButtonRect, type Rect } from "../geometry.ts";
import { sameRect, toWrapperRect } from "../overlay-geometry.ts";

export interface NewFieldEntry {
  readonly formId: string;
  readonly rect: Rect;
}

/**
 * A key that changes whenever the buttons may stand elsewhere: a cell of the canvas changed, or the
 * view moved. The one place that says when the buttons are worked out again.
 */
export function buttonInputsVersion(graph: Graph): string {
  const { tx, ty } = graph.translate();
  return `${canvasState(graph).version}|${graph.zoom()}|${tx}|${ty}`;
}

export function newFieldEntries(graph: Graph, wrapper: HTMLElement): NewFieldEntry[] {
  const entries: NewFieldEntry[] = [];
  for (const form of formNodes(graph)) {
    const formId = dataOf(form).logicalId;
    if (!formId || isPublishOrUnpublishNode(form) || childFieldCards(form).length > 0) continue;
    const box = newFieldButtonRect(boxOf(form), childKnownRows(form).length);
    entries.push({ formId, rect: toWrapperRect(graph, wrapper, box, { width: box.width, height: box.height }) });
  }
  return entries;
}

export const sameEntries = (a: readonly NewFieldEntry[], b: readonly NewFieldEntry[]): boolean =>
  a.length === b.length && a.every((entry, i) => entry.formId === b[i]!.formId && sameRect(entry.rect, b[i]!.rect));
