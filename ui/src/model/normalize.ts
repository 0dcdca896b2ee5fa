// The normalisation every opened or sent document goes through, and the guide a document without
// one is given.

import { clearBoundsIfSingleOut, edgesBetweenForms, endOf, endsOf, hasChoiceBounds } from "./flow-edges.ts";
import { findGuideIndex, formBoxIds, formBoxesOf, formIdsAmong, guidesOf, isFormBox, mapSteps, stepId, stepsOf } from "./guide.ts";
import { newUuid } from "./ids.ts";
import { differingStretch, isObject, listOf, member, textOf, withKeys, type Json, type JsonObject } from "./json.ts";
import { addRole, DEFAULT_ROLE, fixSystemRoles, holdsSystemRole, isPublishBox, isUnpublishBox, pruneRoles, roleInUse } from "./roles.ts";

function normalizeGuide(guide: JsonObject): JsonObject {
  let next = mapSteps(guide, (step, index) => {
    if (!isObject(step)) return step;
    const id = member(step, "id");
    return typeof id === "string" && id !== "" ? step : withKeys(step, { id: `step-${index}` });
  });
  next = mapSteps(next, (step) => {
    if (!isFormBox(step)) return step;
    if (isUnpublishBox(step)) {
      return member(step, "unpublish") === true ? step : withKeys(step, { unpublish: true, fields: [] });
    }
    return isPublishBox(step) && member(step, "publish") !== true ? withKeys(step, { publish: true }) : step;
  });
  for (const box of formBoxesOf(next)) {
    const role = textOf(member(box, "role"));
    if (role !== undefined && isPublishBox(box)) next = addRole(next, role);
  }
  next = pruneRoles(next);
  const ids = formBoxIds(next);
  next = withKeys(next, { edges: edgesBetweenForms(listOf(member(next, "edges")), ids) });
  next = clearBoundsIfSingleOut(next, ids);
  const fixed = fixSystemRoles(next);
  // A role moved off a system step can leave the list needing the same upkeep again; doing it here
  // keeps a second normalisation from changing anything.
  return fixed === next ? next : pruneRoles(fixed);
}

// Always a new value: callers compare the JSON text of "flowGuides" to learn whether it changed.
export function normalizeFlowGuides(document: JsonObject): JsonObject {
  const guides = guidesOf(document).map((guide) => (isObject(guide) ? normalizeGuide(guide) : guide));
  return withKeys(document, member(document, "flowGuides") === undefined ? {} : { flowGuides: guides });
}

/**
 * `normalizeFlowGuides` of a document that was made from `shown`, a document in normal form: the very
 * document when normalising would leave its guides as they are, else the whole pass. Only what can
 * differ is looked at: the steps and edges that are not the very values of `shown` in one guide, and
 * the guide-wide rules (roles, edges between forms) over that guide; a change to anything else, or to
 * the guide's roles, takes the whole pass.
 */
export function normalizeFlowGuidesFrom(shown: JsonObject, document: JsonObject, guideId?: string): JsonObject {
  const [was, is] = [guidesOf(shown), guidesOf(document)];
  const index = findGuideIndex(document, guideId);
  if (was === is) return document;
  const othersKept = was.length === is.length && index >= 0 && index === findGuideIndex(shown, guideId) && is.every((g, i) => i === index || g === was[i]);
  return othersKept && guideStaysNormal(was[index] as JsonObject, is[index] as JsonObject) ? document : normalizeFlowGuides(document);
}

// Whether normalising `guide`, made from the normal `shown`, would leave it as it is. Only the steps
// and edges between the longest start and end the two share can differ; the guide-wide rules are read
// whole only when those stretches change what they read: the FormBoxes' ids, the roles in use, the edges.
function guideStaysNormal(shown: JsonObject, guide: JsonObject): boolean {
  if (shown === guide) return true;
  if (member(shown, "roles") !== member(guide, "roles") || member(shown, "incompatibleRoles") !== member(guide, "incompatibleRoles")) return false;
  const edges = member(guide, "edges");
  if (!Array.isArray(edges)) return false;
  const steps = itemsThatDiffer(stepsOf(shown), stepsOf(guide));
  const came: JsonObject[] = [];
  for (const step of steps.came) {
    if (!isObject(step)) continue;
    if (typeof member(step, "id") !== "string" || stepId(step) === undefined || !boxIsNormal(guide, step)) return false;
    came.push(step);
  }
  const [gone, added] = [steps.went.filter(isFormBox), came.filter(isFormBox)];
  const scope = new Set([...came, ...gone].map((step) => stepId(step)!));
  const edgesWere = member(shown, "edges");
  const changed = edgesWere === edges ? { came: [], went: [] } : itemsThatDiffer(listOf(edgesWere), edges);
  for (const end of endsOf([...changed.came, ...changed.went])) scope.add(end);
  const goneIds = gone.flatMap((box) => stepId(box) ?? []);
  if ((edgesWere !== edges || !sameCounts(goneIds, added.map(stepId))) && !edgesStayBetweenForms(guide, changed.came, edges, goneIds)) return false;
  if (!sameCounts(gone.map(roleInUse), added.map(roleInUse)) && pruneRoles(guide) !== guide) return false;
  // The forms in question are found once; most hold neither bounds nor a system role to look at.
  const scoped = formBoxesOf(guide).filter((box) => scope.has(stepId(box) ?? ""));
  if (scoped.some(hasChoiceBounds) && clearBoundsIfSingleOut(guide, scope) !== guide) return false;
  return !scoped.some(holdsSystemRole) || fixSystemRoles(guide, scope) === guide;
}

// The items `is` holds that `was` does not, and those `was` holds that `is` does not, by identity;
// only the stretch between the longest start and end the two share is looked at.
function itemsThatDiffer(was: readonly Json[], is: readonly Json[]): { came: Json[]; went: Json[] } {
  const stretch = differingStretch(was, is);
  const kept = new Set(stretch.was);
  const came = stretch.is.filter((item) => !kept.delete(item));
  return { came, went: [...kept] };
}

// Whether the edges `is` of the guide, made from normal edges by adding `fresh` and taking others
// away while the forms `gone` left the guide or changed, still join its forms once a pair. Only the
// edges that are new, and those at a form no longer in the guide, can break that.
function edgesStayBetweenForms(guide: JsonObject, fresh: readonly Json[], is: readonly Json[], gone: readonly string[]): boolean {
  if (!fresh.every((edge) => isObject(edge) && endOf(edge, "from") !== undefined && endOf(edge, "to") !== undefined)) return false;
  const ends = endsOf(fresh);
  const forms = formIdsAmong(guide, new Set([...ends, ...gone]));
  if ([...ends].some((id) => !forms.has(id))) return false;
  const lost = new Set(gone.filter((id) => !forms.has(id)));
  const from = new Set(fresh.map((edge) => (edge as JsonObject).from as string));
  if (lost.size === 0 && from.size === 0) return true;
  // Every edge at a form that left is one too many, and a new edge's pair is held once.
  const targets = new Map<string, Set<string>>();
  for (const edge of is) {
    const [start, end] = [member(edge as JsonObject, "from") as string, member(edge as JsonObject, "to") as string];
    if (lost.has(start) || lost.has(end)) return false;
    if (!from.has(start)) continue;
    const seen = targets.get(start) ?? new Set<string>();
    if (seen.has(end)) return false;
    targets.set(start, seen.add(end));
  }
  return true;
}

// Whether two lists hold the same values as often, in any order.
function sameCounts<T>(a: readonly T[], b: readonly T[]): boolean {
  if (a.length !== b.length) return false;
  const counts = new Map<T, number>();
  for (const value of a) counts.set(value, (counts.get(value) ?? 0) + 1);
  for (const value of b) {
    const count = counts.get(value) ?? 0;
    if (count === 0) return false;
    counts.set(value, count - 1);
  }
  return true;
}

// The flags of a Publish or Unpublish FormBox, and the role list holding a Publish step's role.
function boxIsNormal(guide: JsonObject, step: JsonObject): boolean {
  if (!isFormBox(step)) return true;
  if (isUnpublishBox(step)) return member(step, "unpublish") === true;
  if (!isPublishBox(step)) return true;
  const role = textOf(member(step, "role"));
  return member(step, "publish") === true && (role === undefined || addRole(guide, role) === guide);
}

export function ensureFlowGuide(document: JsonObject): JsonObject {
  if (guidesOf(document).length > 0) return normalizeFlowGuides(document);
  const box = { op: "collect-fields", id: newUuid(), fields: [], label: "Form 1", role: DEFAULT_ROLE };
  return withKeys(document, {
    flowGuides: [{ id: "main", label: "Main", roles: [DEFAULT_ROLE], steps: [box], edges: [] }],
  });
}
