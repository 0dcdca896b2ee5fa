// What the in-place editors write into the document, and the role editor's menu.
export { commitFieldLabel, commitFormTitle } from "../model/labels.ts";
import { findFormBox } from "../model/guide.ts";
import { listOf, member, type JsonObject } from "../model/json.ts";
import { isPublishBox, isUnpublishBox } from "../model/roles.ts";
import { findGuide, needsHumanChoice, setFormRole, updateGuide } from "./model.ts";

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
