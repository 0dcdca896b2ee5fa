// The normalisation every opened or sent document goes through, and the guide a document without
// one is given.

import { clearBoundsIfSingleOut, edgesBetweenForms } from "./flow-edges.ts";
import { findGuideIndex, formBoxIds, formBoxesOf, guidesOf, isFormBox, mapSteps, stepId, stepsOf } from "./guide.ts";
import { newUuid } from "./ids.ts";
import { isObject, listOf, member, textOf, withKeys, type Json, type JsonObject } from "./json.ts";
import { addRole, DEFAULT_ROLE, fixSystemRoles, isPublishBox, isUnpublishBox, pruneRoles } from "./roles.ts";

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

// Whether normalising `guide`, made from the normal `shown`, would leave it as it is.
function guideStaysNormal(shown: JsonObject, guide: JsonObject): boolean {
  if (shown === guide) return true;
  if (member(shown, "roles") !== member(guide, "roles") || member(shown, "incompatibleRoles") !== member(guide, "incompatibleRoles")) return false;
  const edges = member(guide, "edges");
  if (!Array.isArray(edges)) return false;
  const scope = new Set<string>();
  const keptSteps = new Set(stepsOf(shown));
  for (const step of stepsOf(guide)) {
    if (keptSteps.delete(step) || !isObject(step)) continue;
    const id = stepId(step);
    if (typeof member(step, "id") !== "string" || id === undefined || !boxIsNormal(guide, step)) return false;
    scope.add(id);
  }
  for (const step of keptSteps) if (isFormBox(step)) scope.add(stepId(step)!);
  for (const id of endsOfEdgesThatDiffer(listOf(member(shown, "edges")), edges)) scope.add(id);
  const between = edgesBetweenForms(edges, formBoxIds(guide));
  if (between.length !== edges.length || between.some((edge, i) => edge !== edges[i])) return false;
  return pruneRoles(guide) === guide && clearBoundsIfSingleOut(guide, scope) === guide && fixSystemRoles(guide, scope) === guide;
}

// The flags of a Publish or Unpublish FormBox, and the role list holding a Publish step's role.
function boxIsNormal(guide: JsonObject, step: JsonObject): boolean {
  if (!isFormBox(step)) return true;
  if (isUnpublishBox(step)) return member(step, "unpublish") === true;
  if (!isPublishBox(step)) return true;
  const role = textOf(member(step, "role"));
  return member(step, "publish") === true && (role === undefined || addRole(guide, role) === guide);
}

function endsOfEdgesThatDiffer(was: readonly Json[], is: readonly Json[]): string[] {
  const kept = new Set(was);
  const ends: string[] = [];
  const endsOf = (edge: Json) => {
    if (isObject(edge)) for (const end of [member(edge, "from"), member(edge, "to")]) if (typeof end === "string") ends.push(end);
  };
  for (const edge of is) if (!kept.delete(edge)) endsOf(edge);
  kept.forEach(endsOf);
  return ends;
}

export function ensureFlowGuide(document: JsonObject): JsonObject {
  if (guidesOf(document).length > 0) return normalizeFlowGuides(document);
  const box = { op: "collect-fields", id: newUuid(), fields: [], label: "Form 1", role: DEFAULT_ROLE };
  return withKeys(document, {
    flowGuides: [{ id: "main", label: "Main", roles: [DEFAULT_ROLE], steps: [box], edges: [] }],
  });
}
