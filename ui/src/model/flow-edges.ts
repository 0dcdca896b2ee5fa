// A guide's edges between FormBoxes: one edge per ordered pair, and the bounds a FormBox loses when
// it has fewer than two outgoing paths.

import { formBoxIds, updateFormBox, withBoxMember } from "./guide.ts";
import { isObject, listOf, member, type JsonObject } from "./json.ts";
import { countOutgoing } from "./path-bounds.ts";

function endOf(edge: JsonObject, key: "from" | "to"): string | undefined {
  const value = member(edge, key);
  return typeof value === "string" && value !== "" ? value : undefined;
}

// Edges without both ends are dropped; the first edge of a pair keeps its place, and a later
// "choice" edge of the pair replaces it, so a pair joined by both kinds keeps the choice.
export function dedupeEdges<E extends JsonObject>(edges: readonly unknown[]): E[] {
  const out: E[] = [];
  const at = new Map<string, Map<string, number>>();
  for (const edge of edges) {
    if (!isObject(edge)) continue;
    const from = endOf(edge, "from");
    const to = endOf(edge, "to");
    if (from === undefined || to === undefined) continue;
    const targets = at.get(from) ?? new Map<string, number>();
    at.set(from, targets);
    const index = targets.get(to);
    if (index === undefined) {
      targets.set(to, out.length);
      out.push(edge as E);
    } else if (member(edge, "kind") === "choice" && member(out[index] as JsonObject, "kind") !== "choice") {
      out[index] = edge as E;
    }
  }
  return out;
}

export function edgesBetweenForms(edges: readonly unknown[], formIds: Iterable<string>): JsonObject[] {
  const ids = new Set([...formIds].filter((id) => id !== ""));
  const between = edges.filter(
    (edge) => isObject(edge) && ids.has(member(edge, "from") as string) && ids.has(member(edge, "to") as string),
  );
  return dedupeEdges(between);
}

export function guideEdges(guide: JsonObject): JsonObject[] {
  return edgesBetweenForms(listOf(member(guide, "edges")), formBoxIds(guide));
}

export function clearBoundsIfSingleOut(guide: JsonObject, formId: string): JsonObject {
  if (countOutgoing(guideEdges(guide), formId).outCount >= 2) return guide;
  return updateFormBox(guide, formId, (box) =>
    withBoxMember(withBoxMember(box, "chooseMin", undefined), "chooseMax", undefined),
  );
}
