// Roles of a guide's FormBoxes, the step kinds Publish and Unpublish, the upkeep of a guide's role
// list, and the initials of a collapsed role chip.

import { findFormBox, formBoxesOf, mapSteps, isFormBox, stepId, updateFormBox } from "./guide.ts";
import { isObject, listOf, member, nonEmpty, textOf, withKeys, type JsonObject } from "./json.ts";
import { needsHumanChoice } from "./path-bounds.ts";
import { asciiLowerCode, isWhiteSpace, trim } from "./text.ts";

export const DEFAULT_ROLE = "Starter";
export const SYSTEM_ROLE = "System";
export const UNPUBLISH_SYSTEM_ROLE = "System (Unpublish)";
export const KEPT_UNUSED_ROLES = 5;

export interface StepKind {
  label?: unknown;
  role?: unknown;
  publish?: unknown;
  unpublish?: unknown;
}

export function stepKindOf(box: JsonObject): StepKind {
  return {
    label: member(box, "label"),
    role: member(box, "role"),
    publish: member(box, "publish"),
    unpublish: member(box, "unpublish"),
  };
}

export function roleName(role?: unknown): string {
  const trimmed = typeof role === "string" ? trim(role) : "";
  return trimmed === "" ? DEFAULT_ROLE : trimmed;
}

export function isSystemRole(role?: unknown): boolean {
  return typeof role === "string" && trim(role) === SYSTEM_ROLE;
}

export function isUnpublishSystemRole(role?: unknown): boolean {
  return typeof role === "string" && trim(role) === UNPUBLISH_SYSTEM_ROLE;
}

// The engine's rule, word for word: after trimming and ASCII lower-casing, the word alone or the
// word followed by a space.
// `word` is lower case; the label is read in place, as every form's label is classified at each load.
function labelNames(label: unknown, word: string): boolean {
  if (typeof label !== "string") return false;
  let at = 0;
  while (at < label.length && isWhiteSpace(label.charCodeAt(at))) at += 1;
  if (label.length - at < word.length) return false;
  for (let i = 0; i < word.length; i += 1) {
    if (asciiLowerCode(label.charCodeAt(at + i)) !== word.charCodeAt(i)) return false;
  }
  // The word alone in the trimmed label, or followed by a space.
  const after = at + word.length;
  if (label.charCodeAt(after) === 0x20) return true;
  for (let i = after; i < label.length; i += 1) if (!isWhiteSpace(label.charCodeAt(i))) return false;
  return true;
}

export function isPublishLabel(label: unknown): boolean {
  return labelNames(label, "publish");
}

export function isUnpublishLabel(label: unknown): boolean {
  return labelNames(label, "unpublish");
}

// Unpublish marks win over publish marks, so a step is never both.
export function isPublishStep(step: StepKind): boolean {
  if (step.unpublish === true || isUnpublishSystemRole(step.role) || isUnpublishLabel(step.label)) return false;
  if (step.publish === true || isSystemRole(step.role)) return true;
  return isPublishLabel(step.label);
}

export function isUnpublishStep(step: StepKind): boolean {
  if (isPublishStep(step)) return false;
  return step.unpublish === true || isUnpublishSystemRole(step.role) || isUnpublishLabel(step.label);
}

export function isPublishBox(box: JsonObject): boolean {
  return isPublishStep(stepKindOf(box));
}

export function isUnpublishBox(box: JsonObject): boolean {
  return isUnpublishStep(stepKindOf(box));
}

export function firstHumanRole(roles?: unknown): string {
  for (const entry of listOf(roles)) {
    if (typeof entry !== "string") continue;
    const trimmed = trim(entry);
    if (trimmed !== "" && trimmed !== SYSTEM_ROLE && trimmed !== UNPUBLISH_SYSTEM_ROLE) return trimmed;
  }
  return DEFAULT_ROLE;
}

function listedRoles(guide: JsonObject): string[] {
  return listOf(member(guide, "roles")).filter((r): r is string => typeof r === "string");
}

/** The role a FormBox puts in use, trimmed; empty when it names none. */
export const roleInUse = (box: JsonObject): string => trim(textOf(member(box, "role")) ?? "");

function usedRoles(guide: JsonObject): string[] {
  const used: string[] = [];
  for (const box of formBoxesOf(guide)) {
    const role = roleInUse(box);
    if (role !== "" && !used.includes(role)) used.push(role);
  }
  return used;
}

export function pruneRoles(guide: JsonObject, keep = KEPT_UNUSED_ROLES): JsonObject {
  const listed = listOf(member(guide, "roles"));
  const used = usedRoles(guide);
  // An unused entry that begins a different used role is a leftover of typing the longer name.
  const remaining = listedRoles(guide).filter(
    (entry) => used.includes(entry) || !used.some((role) => role !== entry && role.startsWith(entry)),
  );
  // Of the unused entries only the last `keep` stay, by list position.
  const firstKept = remaining.filter((entry) => !used.includes(entry)).length - keep;
  let unusedSeen = 0;
  const kept = remaining.filter((entry) => used.includes(entry) || unusedSeen++ >= firstKept);
  const roles = [...kept, ...used.filter((role) => !kept.includes(role))];

  const pairs = listOf(member(guide, "incompatibleRoles"));
  const keptPairs = pairs.filter((pair) => {
    if (!isObject(pair)) return false;
    const a = textOf(member(pair, "a"));
    const b = textOf(member(pair, "b"));
    if (a === undefined || b === undefined) return false;
    return roles.includes(trim(a)) && roles.includes(trim(b)) && trim(a) !== trim(b);
  });
  const sameRoles = roles.length === listed.length && roles.every((role, i) => role === listed[i]);
  if (sameRoles && keptPairs.length === pairs.length) return guide;
  return withKeys(guide, { roles: nonEmpty(roles), incompatibleRoles: nonEmpty(keptPairs) });
}

export function addRole(guide: JsonObject, role: string): JsonObject {
  const trimmed = trim(role);
  const listed = listOf(member(guide, "roles"));
  if (trimmed === "" || listed.includes(trimmed)) return guide;
  return withKeys(guide, { roles: [...listed, trimmed] });
}

// Moves the role to the end of the list, so the list keeps roles in the order of their last use.
export function touchRole(guide: JsonObject, role: string): JsonObject {
  const trimmed = trim(role);
  if (trimmed === "") {
    const pruned = pruneRoles(guide);
    return pruned === guide ? withKeys(guide, {}) : pruned;
  }
  const others = listOf(member(guide, "roles")).filter((entry) => entry !== trimmed);
  const touched = withKeys(guide, { roles: [...others, trimmed] });
  return pruneRoles(touched);
}

// A system role belongs only on a Publish or Unpublish step that needs no human choice.
export function systemRoleAllowed(guide: JsonObject, box: JsonObject): boolean {
  const id = stepId(box);
  if (id === undefined || !(isPublishBox(box) || isUnpublishBox(box))) return false;
  return !needsHumanChoice(guide, id);
}

/** Whether a FormBox's role is a system role, of either kind. */
export function holdsSystemRole(box: JsonObject): boolean {
  const role = member(box, "role");
  return isSystemRole(role) || isUnpublishSystemRole(role);
}

// `formIds` names the FormBoxes to look at when only those may have changed; else every one is.
export function fixSystemRoles(guide: JsonObject, formIds?: Iterable<string>): JsonObject {
  const human = firstHumanRole(member(guide, "roles"));
  const only = formIds === undefined ? undefined : new Set(formIds);
  const fixed = mapSteps(guide, (step) => {
    if (!isFormBox(step)) return step;
    const id = stepId(step);
    if (only && (id === undefined || !only.has(id))) return step;
    if (id === undefined || !holdsSystemRole(step)) return step;
    if (!(isPublishBox(step) || isUnpublishBox(step)) || !needsHumanChoice(guide, id)) return step;
    return withKeys(step, { role: human });
  });
  return fixed === guide ? guide : addRole(fixed, human);
}

// Commits a role typed for a FormBox: a system role where none is allowed is dropped.
export function setFormRole(guide: JsonObject, formId: string, typed: string): JsonObject {
  const box = findFormBox(guide, formId);
  if (!box) return guide;
  const role = trim(typed);
  if ((role === SYSTEM_ROLE || role === UNPUBLISH_SYSTEM_ROLE) && !systemRoleAllowed(guide, box)) return guide;
  const changed = updateFormBox(guide, formId, (b) => withKeys(b, { role: role === "" ? undefined : role }));
  return role === "" ? pruneRoles(changed) : touchRole(changed, role);
}

export function roleInitials(role?: unknown): string {
  if (isSystemRole(role)) return "SYS";
  const name = roleName(role);
  const words = name.split(/[\s/_-]+/u).filter((word) => word !== "");
  if (words.length >= 2) return firstChar(words[0]) + firstChar(words[1]);
  const initials = Array.from(name.replace(/\s+/gu, "")).slice(0, 2).join("");
  return initials === "" ? "??" : initials;
}

function firstChar(word: string | undefined): string {
  return Array.from(word ?? "")[0] ?? "";
}
