// Monitor mode: every form takes the colour of its dominant status and a second title line of counts.
import type { Graph, Node } from "@antv/x6";
import { dataOf, firstLine, formNodes, partAttrs, titleOf } from "./cells.ts";
import { drawnTitle } from "./cell-text.ts";
import { forgetLook } from "./style-cache.ts";
import { dominantStatus, indexFormBoxStats, statusColours, statusSummary } from "./monitor-status.ts";

interface Overlay {
  body: { fill: string; stroke: string; strokeWidth?: number };
  label: { text: string };
}

/**
 * Whether the form shows `overlay` already. The monitor refreshes itself every few seconds, mostly
 * with the same counts, and setting a look on each of a thousand forms then held the window for a
 * good part of that time for nothing.
 */
function shows(form: Node, overlay: Overlay): boolean {
  const [body, label] = [partAttrs(form, "body"), partAttrs(form, "label")];
  const want = overlay.body;
  return body?.fill === want.fill && body?.stroke === want.stroke && (want.strokeWidth === undefined || body?.strokeWidth === want.strokeWidth) && label?.text === overlay.label.text;
}

export function applyMonitorOverlay(graph: Graph, formBoxStats: readonly unknown[]): void {
  const stats = indexFormBoxStats(formBoxStats);
  for (const form of formNodes(graph)) {
    const formId = dataOf(form).logicalId ?? "";
    // The first line alone is the name, so applying the overlay again never stacks lines.
    const base = firstLine(titleOf(form)) || formId;
    const counts = stats.get(formId);
    const overlay: Overlay =
      !counts || Object.keys(counts).length === 0
        ? { body: statusColours(undefined), label: { text: drawnTitle(graph, base) } }
        : { body: { ...statusColours(dominantStatus(counts)), strokeWidth: 2 }, label: { text: drawnTitle(graph, base, statusSummary(counts)) } };
    if (shows(form, overlay)) continue;
    form.attr({ body: overlay.body, label: overlay.label });
    forgetLook(form, "body");
  }
}
