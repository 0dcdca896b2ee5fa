// Auto layout: the guide as it is now goes to the layout engine, with an undo snapshot pushed at
// once; the laid-out document applies only while the user has not moved on (the reducer decides).
import type { AutoLayout } from "../../model/auto-layout.ts";
import { documentToFlowGraph, flowGraphToDocument } from "../../model/flow-graph.ts";
import { normalizeFlowGuides } from "../../model/normalize.ts";
import type { Reporting, WorkspaceDispatch } from "./workspace-report.ts";
import { firstGuideId, type WorkspaceState } from "./workspace-state.ts";

// The window benchmark reads when a layout's answer reached the page.
const LAYOUT_ANSWERED_MARK = "auto-layout-answered";

export function useAutoLayoutForms(autoLayout: AutoLayout, state: WorkspaceState, dispatch: WorkspaceDispatch, report: Reporting) {
  return () => {
    const { document, lists, selection } = state;
    const snapshot = { document, form: selection.form, field: selection.field, anew: true };
    dispatch({ type: "autoLayoutStarted", snapshot });
    const normalized = normalizeFlowGuides(document);
    const guideId = firstGuideId(normalized);
    const labels = new Map(lists.profiles.map((p) => [p.id, p.label ?? p.id]));
    Promise.resolve()
      .then(() => autoLayout(documentToFlowGraph(normalized, guideId, labels)))
      .then((graph) => {
        performance.mark(LAYOUT_ANSWERED_MARK);
        const laidOut = flowGraphToDocument(normalized, graph, guideId);
        dispatch({ type: "autoLayoutDone", snapshot, normalized, laidOut });
      }, report.showError)
      .finally(() => report.setBusy(false));
  };
}
