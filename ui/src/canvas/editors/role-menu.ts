// The role editor's menu: the shown guide's roles, "Starter" first, and "System" only where a
// Publish or Unpublish form may take it.
import { findFormBox } from "../../model/guide.ts";
import { listOf, member, type JsonObject } from "../../model/json.ts";
import { isPublishBox, isUnpublishBox } from "../../model/roles.ts";
import { findGuide, needsHumanChoice } from "../model.ts";

function systemRoleOffered(guide: JsonObject, formId: string): boolean {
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
