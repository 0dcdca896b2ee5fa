// The forms whose drawing an edit can change: those it changed, and every form that shares an edge
// with one of them, before or after it (badges count a form's paths, and chips name their target).
import { findGuide, type JsonObject } from "./model.ts";

/** The forms the passes after an edit visit; `undefined` stands for every form. */
export type FormScope = ReadonlySet<string> | undefined;

export function formsAround(forms: readonly string[], documents: readonly JsonObject[], guideId: string | undefined): Set<string> {
  const changed = new Set(forms);
  const scope = new Set(forms);
  // Most edits keep the list of edges: it is read once.
  const lists = new Set(documents.map((document) => findGuide(document, guideId)?.edges));
  for (const edges of lists) {
    for (const edge of Array.isArray(edges) ? edges : []) {
      if (typeof edge !== "object" || edge === null || Array.isArray(edge)) continue;
      const { from, to } = edge;
      if (typeof from !== "string" || typeof to !== "string") continue;
      if (changed.has(from)) scope.add(to);
      if (changed.has(to)) scope.add(from);
    }
  }
  return scope;
}
