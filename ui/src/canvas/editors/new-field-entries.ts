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

/** Where a button stands on the canvas, before the view's transform. */
export interface NewFieldSpot {
  readonly formId: string;
  readonly box: Rect;
}

/**
 * Keys that change whenever the buttons may stand elsewhere: `forms` when a cell of the canvas
 * changed, `view` when the view moved as well. The one place that says when the buttons are worked
 * out again; a pan or a zoom only moves them, which on a large guide is far cheaper than looking at
 * every form again.
 */
export function buttonInputsVersion(graph: Graph): { forms: number; view: string } {
  const forms = canvasState(graph).version;
  const { tx, ty } = graph.translate();
  return { forms, view: `${forms}|${graph.zoom()}|${tx}|${ty}` };
}

export function newFieldSpots(graph: Graph): NewFieldSpot[] {
  const spots: NewFieldSpot[] = [];
  for (const form of formNodes(graph)) {
    const formId = dataOf(form).logicalId;
    if (!formId || isPublishOrUnpublishNode(form) || childFieldCards(form).length > 0) continue;
    spots.push({ formId, box: newFieldButtonRect(boxOf(form), childKnownRows(form).length) });
  }
  return spots;
}

export function newFieldEntries(graph: Graph, wrapper: HTMLElement, spots: readonly NewFieldSpot[]): NewFieldEntry[] {
  return spots.map(({ formId, box }) => ({ formId, rect: toWrapperRect(graph, wrapper, box, { width: box.width, height: box.height }) }));
}

export const sameEntries = (a: readonly NewFieldEntry[], b: readonly NewFieldEntry[]): boolean =>
  a.length === b.length && a.every((entry, i) => entry.formId === b[i]!.formId && sameRect(entry.rect, b[i]!.rect));
