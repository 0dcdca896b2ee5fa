// A guide's edges between FormBoxes: one edge per ordered pair, and the bounds a FormBox loses when
// it has fewer than two outgoing paths.

import { formBoxIds, formIdsAmong, hasBoxMember, isFormBox, mapSteps, stepId, stepsOf, withBoxMember } from "./guide.ts";
import { isObject, listOf, member, type Json, type JsonObject, type OwnKeys } from "./json.ts";
import { countOutgoing } from "./path-bounds.ts";

/** An edge's end as the document writes it, read off the edge (`OwnKeys`). */
const endAsWritten = (edge: JsonObject, key: "from" | "to"): Json | undefined => (key === "from" ? (edge as OwnKeys).from : (edge as OwnKeys).to);

export function endOf(edge: JsonObject, key: "from" | "to"): string | undefined {
  const value = endAsWritten(edge, key);
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** Whether `edge` runs from one of the forms `ids` to one of them. */
export function joinsTwoOf(edge: unknown, ids: ReadonlySet<string>): edge is JsonObject {
  return isObject(edge) && ids.has(endAsWritten(edge, "from") as string) && ids.has(endAsWritten(edge, "to") as string);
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
  return dedupeEdges(edges.filter((edge) => joinsTwoOf(edge, ids)));
}

// The edges grouped by the FormBox at one end, each group in edge order.
export function edgesByEnd(edges: readonly JsonObject[], end: "from" | "to"): Map<string, JsonObject[]> {
  const groups = new Map<string, JsonObject[]>();
  for (const edge of edges) {
    const id = endAsWritten(edge, end) as string;
    const group = groups.get(id);
    if (group) group.push(edge);
    else groups.set(id, [edge]);
  }
  return groups;
}

export function guideEdges(guide: JsonObject): JsonObject[] {
  return edgesBetweenForms(listOf(member(guide, "edges")), formBoxIds(guide));
}

/** The guide's edges that start or end at one of the forms `ids`: deduplicated, they are those the whole list gives them. */
export function edgesAt(guide: JsonObject, ids: ReadonlySet<string>): JsonObject[] {
  return listOf(member(guide, "edges")).filter((edge): edge is JsonObject => isObject(edge) && (ids.has(endAsWritten(edge, "from") as string) || ids.has(endAsWritten(edge, "to") as string)));
}

/** The edges between forms that start or end at one of the forms `ids`, as `guideEdges` gives them. */
export function guideEdgesAt(guide: JsonObject, ids: ReadonlySet<string>): JsonObject[] {
  const at = edgesAt(guide, ids);
  return edgesBetweenForms(at, formIdsAmong(guide, endsOf(at)));
}

/** The forms the edges start or end at. */
export function endsOf(edges: readonly Json[]): Set<string> {
  const ends = new Set<string>();
  for (const edge of edges) {
    if (!isObject(edge)) continue;
    for (const key of ["from", "to"] as const) {
      const end = endOf(edge, key);
      if (end !== undefined) ends.add(end);
    }
  }
  return ends;
}

const BOUNDS = ["chooseMin", "chooseMax"] as const;

/** Whether a FormBox holds choice bounds, under their current names or older ones. */
export const hasChoiceBounds = (box: JsonObject): boolean => BOUNDS.some((name) => hasBoxMember(box, name));

// Each listed FormBox with fewer than two outgoing paths loses its choice bounds; only the edges at
// those forms are counted, once, so normalising a large guide stays linear in its size.
export function clearBoundsIfSingleOut(guide: JsonObject, formIds: Iterable<string>): JsonObject {
  const ids = new Set(formIds);
  // Most forms have no bounds to lose: then the edges need not be counted.
  if (!stepsOf(guide).some((step) => isFormBox(step) && ids.has(stepId(step) ?? "") && hasChoiceBounds(step))) return guide;
  const bySource = edgesByEnd(guideEdgesAt(guide, ids), "from");
  const single = new Set<string>();
  for (const id of ids) if (countOutgoing(bySource.get(id) ?? [], id).outCount < 2) single.add(id);
  const done = new Set<string>();
  return mapSteps(guide, (step) => {
    const id = stepId(step);
    if (!isFormBox(step) || id === undefined || !single.has(id) || done.has(id)) return step;
    done.add(id);
    return BOUNDS.reduce((box, name) => withBoxMember(box, name, undefined), step);
  });
}
