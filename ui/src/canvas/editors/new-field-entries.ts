// Where the "New Field" buttons stand: one on every empty form that takes fields, placed over the
// form through the graph's transform.
import type { Graph } from "@antv/x6";
import { changeCounter, titleChangesOnly } from "../change-counter.ts";
import { boxOf, childFieldCards, childKnownRows, dataOf, formNodes, isPublishOrUnpublishNode } from "../cells.ts";
import { newFieldButtonRect, type Rect } from "../geometry.ts";
import { sameRect, toWrapperRect } from "../overlay-geometry.ts";

export interface NewFieldEntry {
  readonly formId: string;
  readonly rect: Rect;
}

const BUTTON_INPUTS = [
  "node:added",
  "node:removed",
  "node:change:position",
  "node:change:size",
  "node:change:children",
  "node:change:data",
  "node:change:attrs",
  "model:reseted",
  "scale",
  "translate",
  "resize",
];

/**
 * A number that changes whenever the buttons may stand elsewhere: the forms, their rows or titles,
 * or the view changed. The one place that says when the buttons are worked out again.
 */
export function buttonInputsVersion(graph: Graph): number {
  return changeCounter(graph, "new-field-buttons", { events: BUTTON_INPUTS, matters: titleChangesOnly }).value;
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
