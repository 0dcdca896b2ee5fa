// What the in-place editors write into the document, and the role editor's menu.
import { fieldById } from "../model/fields.ts";
import { findFormBox, stepId } from "../model/guide.ts";
import { isObject, listOf, member, textOf, withKeys, type JsonObject } from "../model/json.ts";
import { isPublishBox, isUnpublishBox } from "../model/roles.ts";
import { trim } from "../model/text.ts";
import { findGuide, mapSteps, needsHumanChoice, replaceField, setFormRole, updateGuide } from "./model.ts";

const labelOrNone = (text: string): string | undefined => (trim(text) === "" ? undefined : trim(text));

/** A form's new title: the trimmed text, or no label when it is blank; the same document when unchanged. */
export function commitFormTitle(document: JsonObject, guideId: string | undefined, formId: string, text: string): JsonObject {
  const label = labelOrNone(text);
  return updateGuide(document, guideId, (guide) =>
    mapSteps(guide, (step) => {
      if (stepId(step) !== formId || !isObject(step) || textOf(member(step, "label")) === label) return step;
      return withKeys(step, { label });
    }),
  );
}

export function commitFieldLabel(document: JsonObject, fieldId: string, text: string): JsonObject {
  const field = fieldById(document, fieldId);
  if (!field) return document;
  const label = labelOrNone(text);
  if (textOf(member(field, "label")) === label) return document;
  return replaceField(document, fieldId, withKeys(field, { label }));
}

/** A role typed for a form; a system role where none is allowed leaves the document as it is. */
export function commitFormRole(document: JsonObject, guideId: string | undefined, formId: string, text: string): JsonObject {
  return updateGuide(document, guideId, (guide) => setFormRole(guide, formId, text));
}

export function systemRoleOffered(guide: JsonObject, formId: string): boolean {
  const box = findFormBox(guide, formId);
  return box !== undefined && (isPublishBox(box) || isUnpublishBox(box)) && !needsHumanChoice(guide, formId);
}

export function roleMenuEntries(document: JsonObject, guideId: string | undefined, formId: string): string[] {
  const guide = findGuide(document, guideId);
  if (!guide) return [];
  const roles = listOf(member(guide, "roles")).filter((r): r is string => typeof r === "string" && r !== "System");
  const entries = roles.includes("Starter") ? roles : ["Starter", ...roles];
  return systemRoleOffered(guide, formId) ? ["System", ...entries] : entries;
}
