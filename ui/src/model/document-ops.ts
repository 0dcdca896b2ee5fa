// Edits that change a document beyond one FormBox: Publish steps and their Unpublish partners, the
// fields a Publish step lists, edge kinds, deleting FormBoxes and fields, and replacing or renaming
// a field definition.

import { fieldById, fieldDefs, fieldIdOf } from "./fields.ts";
import { clearBoundsIfSingleOut, dedupeEdges, edgesBetweenForms } from "./flow-edges.ts";
import { defaultFormPosition } from "./form-names.ts";
import {
  findFormBox,
  findGuide,
  formBoxesOf,
  formBoxIds,
  guidesOf,
  isFormBox,
  mapSteps,
  stepId,
  stepsOf,
  updateFormBox,
  updateGuide,
} from "./guide.ts";
import { newUuid } from "./ids.ts";
import { define, hasOwn, isObject, listOf, mapEntries, member, movedEntry, nonEmpty, textOf, textsOf, withKeys, type Json, type JsonObject } from "./json.ts";
import { cleanKnownRef, formRowOrder, refField } from "./known-values.ts";
import { ensureFlowGuide } from "./normalize.ts";
import { addRole, firstHumanRole, fixSystemRoles, isPublishBox, isUnpublishBox } from "./roles.ts";
import { trim } from "./text.ts";

export interface AddedForm {
  document: JsonObject;
  formId: string;
}

function withStepPosition(guide: JsonObject, id: string, position: { x: number; y: number }): JsonObject {
  const layout = member(guide, "layout");
  const old = isObject(layout) ? layout : {};
  const steps = member(old, "steps");
  const nextSteps = withKeys(isObject(steps) ? steps : {}, { [id]: { x: position.x, y: position.y } });
  return withKeys(guide, { layout: withKeys(old, { steps: nextSteps }) });
}

// Appends a FormBox at the default position of its step index and lists its role.
function appendBox(guide: JsonObject, box: JsonObject): JsonObject {
  const position = defaultFormPosition(stepsOf(guide).length);
  const added = withKeys(guide, { steps: [...stepsOf(guide), box] });
  return addRole(withStepPosition(added, box.id as string, position), box.role as string);
}

export function addPublishStep(document: JsonObject, guideId?: string): AddedForm {
  const start = ensureFlowGuide(document);
  const guide = findGuide(start, guideId);
  if (!guide) return { document: start, formId: "" };
  const count = formBoxesOf(guide).filter(isPublishBox).length;
  const id = newUuid();
  const box: JsonObject = {
    op: "collect-fields",
    id,
    label: count === 0 ? "Publish" : `Publish ${count + 1}`,
    role: firstHumanRole(member(guide, "roles")),
    fields: [],
    publish: true,
  };
  const withPublish = updateGuide(start, guideId, (g) => appendBox(g, box));
  return { document: ensureUnpublishPartner(withPublish, guideId).document, formId: id };
}

export function ensureUnpublishPartner(document: JsonObject, guideId?: string): AddedForm {
  const start = ensureFlowGuide(document);
  const guide = findGuide(start, guideId);
  const publishIds = guide ? formBoxesOf(guide).filter(isPublishBox).flatMap((b) => stepId(b) ?? []) : [];
  if (!guide || publishIds.length === 0) return { document: start, formId: "" };
  let formId = "";
  const result = updateGuide(start, guideId, (g) => {
    const between = withKeys(g, { edges: edgesBetweenForms(listOf(member(g, "edges")), formBoxIds(g)) });
    const added = addMissingPartner(between, publishIds);
    formId = added.formId;
    return finishPartners(added.guide, publishIds);
  });
  return { document: result, formId };
}

function leadsToUnpublish(guide: JsonObject, edge: Json, publishIds: readonly string[]): boolean {
  if (!isObject(edge) || !publishIds.includes(member(edge, "from") as string)) return false;
  const to = member(edge, "to");
  const box = typeof to === "string" ? findFormBox(guide, to) : undefined;
  return box !== undefined && isUnpublishBox(box);
}

// Gives the first Publish step without an Unpublish partner one, joined by a choice edge.
function addMissingPartner(guide: JsonObject, publishIds: readonly string[]): { guide: JsonObject; formId: string } {
  const edges = listOf(member(guide, "edges"));
  const index = publishIds.findIndex(
    (id) => !edges.some((edge) => leadsToUnpublish(guide, edge, publishIds) && member(edge as JsonObject, "from") === id),
  );
  if (index < 0) return { guide, formId: "" };
  const formId = newUuid();
  const withBox = appendBox(guide, {
    op: "collect-fields",
    id: formId,
    label: index === 0 ? "Unpublish" : `Unpublish ${index + 1}`,
    role: firstHumanRole(member(guide, "roles")),
    fields: [],
    unpublish: true,
  });
  const edge = { from: publishIds[index] as string, to: formId, kind: "choice" };
  return { guide: withKeys(withBox, { edges: [...listOf(member(withBox, "edges")), edge] }), formId };
}

// Publish-to-Unpublish edges are choices; bounds and system roles follow the edges.
function finishPartners(guide: JsonObject, publishIds: readonly string[]): JsonObject {
  const edges = listOf(member(guide, "edges")).map((edge) =>
    leadsToUnpublish(guide, edge, publishIds) && member(edge as JsonObject, "kind") !== "choice"
      ? withKeys(edge as JsonObject, { kind: "choice" })
      : edge,
  );
  const next = withKeys(guide, { edges: edgesBetweenForms(edges, formBoxIds(guide)) });
  return fixSystemRoles(clearBoundsIfSingleOut(next, publishIds));
}

function onPublishBox(
  document: JsonObject,
  formId: string,
  guideId: string | undefined,
  change: (fields: string[]) => string[] | undefined,
): JsonObject {
  return updateGuide(document, guideId, (guide) =>
    updateFormBox(guide, formId, (box) => {
      if (!isPublishBox(box)) return box;
      const fields = change(textsOf(member(box, "fields")));
      return fields ? withKeys(box, { fields }) : box;
    }),
  );
}

export function addPublishField(document: JsonObject, formId: string, fieldId: string, guideId?: string): JsonObject {
  return onPublishBox(document, formId, guideId, (fields) => (fields.includes(fieldId) ? undefined : [...fields, fieldId]));
}

export function removePublishField(document: JsonObject, formId: string, fieldId: string, guideId?: string): JsonObject {
  return onPublishBox(document, formId, guideId, (fields) =>
    fields.includes(fieldId) ? fields.filter((id) => id !== fieldId) : undefined,
  );
}

export function movePublishField(
  document: JsonObject,
  formId: string,
  fieldId: string,
  delta: number,
  guideId?: string,
): JsonObject {
  return onPublishBox(document, formId, guideId, (fields) => (delta === 0 ? undefined : movedEntry(fields, fieldId, delta)));
}

export function setEdgeKind(
  document: JsonObject,
  from: string,
  to: string,
  kind: "always" | "choice",
  guideId?: string,
): JsonObject {
  if (!from || !to) return document;
  return updateGuide(document, guideId, (guide) => {
    let changed = false;
    const edges = listOf(member(guide, "edges")).map((edge) => {
      if (!isObject(edge) || member(edge, "from") !== from || member(edge, "to") !== to || member(edge, "kind") === kind) {
        return edge;
      }
      changed = true;
      return withKeys(edge, { kind });
    });
    if (!changed) return guide;
    const next = withKeys(guide, { edges: dedupeEdges(edges) });
    return fixSystemRoles(clearBoundsIfSingleOut(next, [from]));
  });
}

// The guide's layout without the positions of the steps `dropSteps` and the field entries
// `dropField` picks; the very guide when it has none of them.
function withoutLayout(guide: JsonObject, dropSteps: readonly string[], dropField: (id: string, entry: Json) => boolean) {
  const layout = member(guide, "layout");
  if (!isObject(layout)) return guide;
  const steps = without(member(layout, "steps"), (value) => dropSteps.filter((key) => hasOwn(value, key)));
  const fields = without(member(layout, "fields"), (value) => Object.keys(value).filter((key) => dropField(key, value[key] as Json)));
  if (steps === member(layout, "steps") && fields === member(layout, "fields")) return guide;
  return withKeys(guide, { layout: withKeys(layout, { steps, fields }) });
}

// A record without the keys `dropped` names; the very record when it names none.
function without(value: Json | undefined, dropped: (record: JsonObject) => string[]): Json | undefined {
  if (!isObject(value)) return value;
  const keys = new Set(dropped(value));
  if (keys.size === 0) return value;
  // Defined key by key: a large guide's positions hold a key for every form, and a spread of such a
  // record, or a key deleted from it, leaves the copy slow to read and to copy again.
  const out: JsonObject = {};
  for (const key of Object.keys(value)) if (!keys.has(key)) define(out, key, value[key] as Json);
  return out;
}

export function deleteForm(document: JsonObject, formId: string, guideId?: string): JsonObject {
  return updateGuide(document, guideId, (guide) => {
    const steps = stepsOf(guide);
    const kept = steps.filter((step) => !(isFormBox(step) && stepId(step) === formId));
    if (kept.length === steps.length) return guide;
    const next = withKeys(guide, {
      steps: kept,
      edges: listOf(member(guide, "edges")).filter(
        (edge) => !(isObject(edge) && (member(edge, "from") === formId || member(edge, "to") === formId)),
      ),
    });
    return withoutLayout(next, [formId], (_, entry) => isObject(entry) && member(entry, "stepId") === formId);
  });
}

// References of other processes name their own fields, so only this process's are touched.
const readsThisProcess = (ref: Json | undefined) => cleanKnownRef(ref).process === "self";

function mapAllGuides(document: JsonObject, change: (guide: JsonObject) => JsonObject): JsonObject {
  const guides = guidesOf(document);
  let changed = false;
  const next = guides.map((guide) => {
    if (!isObject(guide)) return guide;
    const mapped = change(guide);
    if (mapped !== guide) changed = true;
    return mapped;
  });
  return changed ? withKeys(document, { flowGuides: next }) : document;
}

function mapAllFormBoxes(document: JsonObject, change: (box: JsonObject) => JsonObject): JsonObject {
  return mapAllGuides(document, (guide) => mapSteps(guide, (step) => (isFormBox(step) ? change(step) : step)));
}

function appearanceWith(document: JsonObject, rename: (id: string) => string | undefined): JsonObject {
  const appearance = member(document, "appearance");
  if (!isObject(appearance)) return document;
  const patch: Record<string, Json | undefined> = {};
  let changed = false;
  for (const key of ["title", "subtitle"]) {
    const list = member(appearance, key);
    if (!Array.isArray(list)) continue;
    const next = list.flatMap((id): Json[] => {
      if (typeof id !== "string") return [id];
      const renamed = rename(id);
      if (renamed !== id) changed = true;
      return renamed === undefined ? [] : [renamed];
    });
    patch[key] = nonEmpty(next);
  }
  if (!changed) return document;
  const next = withKeys(appearance, patch);
  return withKeys(document, { appearance: Object.keys(next).length > 0 ? next : undefined });
}

export function deleteField(document: JsonObject, fieldId: string): JsonObject {
  if (!fieldById(document, fieldId)) return document;
  let next = mapAllFormBoxes(document, (box) => {
    const fields = textsOf(member(box, "fields"));
    const show = listOf(member(box, "show"));
    const prefill = listOf(member(box, "prefill"));
    const nextFields = fields.filter((id) => id !== fieldId);
    const nextShow = show.filter((ref) => !(refField(ref) === fieldId && readsThisProcess(ref)));
    const nextPrefill = prefill.filter((entry) => {
      if (!isObject(entry)) return true;
      const from = member(entry, "from");
      return trim(textOf(member(entry, "target")) ?? "") !== fieldId && !(refField(from) === fieldId && readsThisProcess(from));
    });
    if (nextFields.length === fields.length && nextShow.length === show.length && nextPrefill.length === prefill.length) {
      return box;
    }
    const order = textsOf(member(box, "layoutOrder")).filter((id) => id !== fieldId);
    return withKeys(box, {
      fields: nextFields,
      show: nonEmpty(nextShow),
      prefill: nonEmpty(nextPrefill),
      layoutOrder: formRowOrder(nextFields, nextShow, order),
    });
  });
  next = mapAllGuides(next, (guide) => withoutLayout(guide, [], (id) => id === fieldId));
  next = appearanceWith(next, (id) => (id === fieldId ? undefined : id));
  return withKeys(next, { fields: listOf(member(next, "fields")).filter((f) => !(isObject(f) && fieldIdOf(f) === fieldId)) });
}

function renameRef(ref: Json, oldId: string, newId: string): Json {
  if (!isObject(ref) || refField(ref) !== oldId || !readsThisProcess(ref)) return ref;
  return withKeys(ref, { field: newId });
}

function renameInBox(box: JsonObject, oldId: string, newId: string): JsonObject {
  const swap = (id: Json) => (id === oldId ? newId : id);
  const patch = {
    fields: mapEntries(member(box, "fields"), swap),
    layoutOrder: mapEntries(member(box, "layoutOrder"), swap),
    show: mapEntries(member(box, "show"), (ref) => renameRef(ref, oldId, newId)),
    prefill: mapEntries(member(box, "prefill"), (entry) => {
      if (!isObject(entry)) return entry;
      const target = trim(textOf(member(entry, "target")) ?? "") === oldId ? newId : member(entry, "target");
      const from = member(entry, "from");
      const renamedFrom = from === undefined ? undefined : renameRef(from, oldId, newId);
      if (target === member(entry, "target") && renamedFrom === from) return entry;
      return withKeys(entry, { target, from: renamedFrom });
    }),
  };
  const changed = Object.entries(patch).some(([key, value]) => value !== member(box, key));
  return changed ? withKeys(box, patch) : box;
}

function renameLayoutField(guide: JsonObject, oldId: string, newId: string): JsonObject {
  const layout = member(guide, "layout");
  const fields = isObject(layout) ? member(layout, "fields") : undefined;
  if (!isObject(layout) || !isObject(fields) || member(fields, oldId) === undefined) return guide;
  const next: JsonObject = {};
  for (const key of Object.keys(fields)) define(next, key === oldId ? newId : key, fields[key] as Json);
  return withKeys(guide, { layout: withKeys(layout, { fields: next }) });
}

// Another field's balances-with partner and inventory-delta commodity and unit fields follow a rename.
function renameFieldReferences(field: JsonObject, oldId: string, newId: string): JsonObject {
  const rules = mapEntries(member(field, "rules"), (rule) =>
    isObject(rule) && member(rule, "rule") === "balances-with" && trim(textOf(member(rule, "field")) ?? "") === oldId
      ? withKeys(rule, { field: newId })
      : rule,
  );
  const capabilities = mapEntries(member(field, "capabilities"), (capability) => {
    if (!isObject(capability) || member(capability, "capability") !== "inventory-delta") return capability;
    const names = ["commodityField", "unitField"].filter((key) => member(capability, key) === oldId);
    return names.length === 0 ? capability : withKeys(capability, Object.fromEntries(names.map((key) => [key, newId])));
  });
  if (rules === member(field, "rules") && capabilities === member(field, "capabilities")) return field;
  return withKeys(field, { rules, capabilities });
}

export function replaceField(document: JsonObject, oldFieldId: string, newField: JsonObject): JsonObject {
  const newId = trim(textOf(member(newField, "fieldId")) ?? "");
  if (newId === "" || !fieldById(document, oldFieldId)) return document;
  const taken = newId !== oldFieldId && fieldDefs(document).some((f) => fieldIdOf(f) === newId);
  const storedId = taken ? oldFieldId : newId;
  const stored = withKeys(newField, { fieldId: storedId });
  let next = withKeys(document, {
    fields: listOf(member(document, "fields")).map((f) => (isObject(f) && fieldIdOf(f) === oldFieldId ? stored : f)),
  });
  if (storedId === oldFieldId) return next;
  next = mapAllFormBoxes(next, (box) => renameInBox(box, oldFieldId, newId));
  next = mapAllGuides(next, (guide) => renameLayoutField(guide, oldFieldId, newId));
  next = appearanceWith(next, (id) => (id === oldFieldId ? newId : id));
  return withKeys(next, {
    fields: listOf(member(next, "fields")).map((f) => (isObject(f) ? renameFieldReferences(f, oldFieldId, newId) : f)),
  });
}
