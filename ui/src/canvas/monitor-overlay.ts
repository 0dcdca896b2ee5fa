// Monitor mode: every form takes the colour of its dominant status and a second title line of counts.
import type { Graph } from "@antv/x6";
import { dataOf, firstLine, formNodes, titleOf } from "./cells.ts";
import { drawnTitle } from "./cell-text.ts";
import { forgetLook } from "./style-cache.ts";
import { dominantStatus, indexFormBoxStats, statusColours, statusSummary } from "./monitor-status.ts";

export function applyMonitorOverlay(graph: Graph, formBoxStats: readonly unknown[]): void {
  const stats = indexFormBoxStats(formBoxStats);
  for (const form of formNodes(graph)) {
    const formId = dataOf(form).logicalId ?? "";
    // The first line alone is the name, so applying the overlay again never stacks lines.
    const base = firstLine(titleOf(form)) || formId;
    const counts = stats.get(formId);
    if (!counts || Object.keys(counts).length === 0) {
      const plain = statusColours(undefined);
      form.attr({ body: { fill: plain.fill, stroke: plain.stroke }, label: { text: drawnTitle(graph, base) } });
      forgetLook(form, "body");
      continue;
    }
    const colours = statusColours(dominantStatus(counts));
    form.attr({
      body: { fill: colours.fill, stroke: colours.stroke, strokeWidth: 2 },
      label: { text: drawnTitle(graph, base, statusSummary(counts)) },
    });
    forgetLook(form, "body");
  }
}
