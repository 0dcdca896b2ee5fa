// Document edits the canvas applies directly. These belong with the editing model's document
// operations and move there with them.
import { dedupeEdges, clearBoundsIfSingleOut } from "../model/flow-edges.ts";
import { updateFormBox, updateGuide } from "../model/guide.ts";
import { isObject, listOf, member, withKeys, type Json, type JsonObject } from "../model/json.ts";
import { fixSystemRoles } from "../model/roles.ts";

export function addPublishField(document: JsonObject, formId: string, fieldId: string, guideId?: string): JsonObject {
  return updateGuide(document, guideId, (guide) =>
    updateFormBox(guide, formId, (box) => {
      const fields = listOf(member(box, "fields"));
      return fields.includes(fieldId) ? box : withKeys(box, { fields: [...fields, fieldId] });
    }),
  );
}

export function setEdgeKind(document: JsonObject, from: string, to: string, kind: string, guideId?: string): JsonObject {
  if (!from || !to) return document;
  return updateGuide(document, guideId, (guide) => {
    let changed = false;
    const edges = listOf(member(guide, "edges")).map((e): Json => {
      if (!isObject(e) || e.from !== from || e.to !== to || e.kind === kind) return e;
      changed = true;
      return withKeys(e, { kind });
    });
    if (!changed) return guide;
    const deduped = withKeys(guide, { edges: dedupeEdges(edges) });
    return fixSystemRoles(clearBoundsIfSingleOut(deduped, from));
  });
}

/** Replaces a field definition that keeps its id (the canvas only renames labels). */
export function replaceField(document: JsonObject, fieldId: string, field: JsonObject): JsonObject {
  const fields = listOf(member(document, "fields"));
  const at = fields.findIndex((f) => isObject(f) && f.fieldId === fieldId);
  if (at < 0 || field.fieldId !== fieldId) return document;
  const next = fields.slice();
  next[at] = field;
  return withKeys(document, { fields: next });
}
