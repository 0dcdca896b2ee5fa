// The normalisation every opened or sent document goes through, and the guide a document without
// one is given.

import { clearBoundsIfSingleOut, edgesBetweenForms } from "./flow-edges.ts";
import { formBoxIds, formBoxesOf, guidesOf, isFormBox, mapSteps } from "./guide.ts";
import { newUuid } from "./ids.ts";
import { isObject, listOf, member, textOf, withKeys, type JsonObject } from "./json.ts";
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

export function ensureFlowGuide(document: JsonObject): JsonObject {
  if (guidesOf(document).length > 0) return normalizeFlowGuides(document);
  const box = { op: "collect-fields", id: newUuid(), fields: [], label: "Form 1", role: DEFAULT_ROLE };
  return withKeys(document, {
    flowGuides: [{ id: "main", label: "Main", roles: [DEFAULT_ROLE], steps: [box], edges: [] }],
  });
}
