// Finding guides and FormBoxes in a document, reading FormBox members under their older names, and
// putting changed guides back with copies made only along the path to the change.

import { hasOwn, isObject, listOf, member, withKeys, type Json, type JsonObject, type OwnKeys } from "./json.ts";

export const COLLECT_FIELDS = "collect-fields";

// Older names the model still reads for a FormBox member (a document holding two names of one member
// does not read at all, so only the current name is ever written).
export const FORM_BOX_ALIASES: Readonly<Record<string, readonly string[]>> = {
  assignmentStrategy: ["assignment-strategy"],
  chooseMin: ["choose-min", "unlockNumber", "unlock-number"],
  chooseMax: ["choose-max", "maxNumber", "max-number"],
  continueAmount: ["continue-amount", "enableNumber", "enable-number"],
  cancelAmount: ["cancel-amount", "cancelNumber", "cancel-number"],
};

// "op" and "id" are read off every step of a guide at each pass over it (`OwnKeys`).
export function isFormBox(step: unknown): step is JsonObject {
  return isObject(step) && (step as OwnKeys).op === COLLECT_FIELDS;
}

// A FormBox member by its current name, else by the first older name present.
export function boxMember(box: JsonObject, name: string): Json | undefined {
  if (hasOwn(box, name)) return box[name];
  for (const alias of FORM_BOX_ALIASES[name] ?? []) if (hasOwn(box, alias)) return box[alias];
  return undefined;
}

/** Whether the FormBox holds the member under its current name or an older one. */
export const hasBoxMember = (box: JsonObject, name: string): boolean => hasOwn(box, name) || (FORM_BOX_ALIASES[name] ?? []).some((a) => hasOwn(box, a));

// The box with a member set (undefined removes it) and its older names removed.
export function withBoxMember(box: JsonObject, name: string, value: Json | undefined): JsonObject {
  if (value === undefined && !hasBoxMember(box, name)) return box;
  const patch: Record<string, Json | undefined> = { [name]: value };
  for (const alias of FORM_BOX_ALIASES[name] ?? []) patch[alias] = undefined;
  return withKeys(box, patch);
}

export function stepId(step: unknown): string | undefined {
  if (!isObject(step)) return undefined;
  const id = (step as OwnKeys).id;
  return typeof id === "string" && id !== "" ? id : undefined;
}

export function stepsOf(guide: JsonObject): Json[] {
  return listOf(member(guide, "steps"));
}

export function formBoxesOf(guide: JsonObject): JsonObject[] {
  return stepsOf(guide).filter(isFormBox);
}

export function formBoxIds(guide: JsonObject): string[] {
  return formBoxesOf(guide).flatMap((box) => stepId(box) ?? []);
}

/** Those of the ids `wanted` that name a FormBox of the guide. */
export function formIdsAmong(guide: JsonObject, wanted: ReadonlySet<string>): Set<string> {
  const found = new Set<string>();
  if (wanted.size === 0) return found;
  for (const step of stepsOf(guide)) {
    const id = isFormBox(step) ? stepId(step) : undefined;
    if (id !== undefined && wanted.has(id)) found.add(id);
  }
  return found;
}

export function findFormBox(guide: JsonObject, formId: string): JsonObject | undefined {
  if (!formId) return undefined;
  for (const step of stepsOf(guide)) if (isFormBox(step) && stepId(step) === formId) return step;
  return undefined;
}

export function guidesOf(document: JsonObject): Json[] {
  return listOf(member(document, "flowGuides"));
}

// The index of the guide with that id, or of the first guide when no id is given; -1 when there is
// none (an unknown id never falls back to the first guide).
export function findGuideIndex(document: JsonObject, guideId?: string): number {
  const guides = guidesOf(document);
  if (guideId === undefined) return isObject(guides[0]) ? 0 : -1;
  return guides.findIndex((guide) => isObject(guide) && member(guide, "id") === guideId);
}

export function findGuide(document: JsonObject, guideId?: string): JsonObject | undefined {
  const index = findGuideIndex(document, guideId);
  const guide = index < 0 ? undefined : guidesOf(document)[index];
  return isObject(guide) ? guide : undefined;
}

// The document with the chosen guide replaced by `change` of it; the very document when the guide is
// not found or `change` returns the guide it was given.
export function updateGuide(
  document: JsonObject,
  guideId: string | undefined,
  change: (guide: JsonObject) => JsonObject,
): JsonObject {
  const index = findGuideIndex(document, guideId);
  if (index < 0) return document;
  const guides = guidesOf(document);
  const guide = guides[index] as JsonObject;
  const changed = change(guide);
  if (changed === guide) return document;
  const next = guides.slice();
  next[index] = changed;
  return withKeys(document, { flowGuides: next });
}

// The guide with its steps mapped; the very guide when no step changed.
export function mapSteps(guide: JsonObject, change: (step: Json, index: number) => Json): JsonObject {
  const steps = stepsOf(guide);
  // Copied from the first step that changes: most passes change none of a large guide's steps.
  let next: Json[] | undefined;
  steps.forEach((step, index) => {
    const mapped = change(step, index);
    if (mapped !== step) next ??= steps.slice(0, index);
    next?.push(mapped);
  });
  return next ? withKeys(guide, { steps: next }) : guide;
}

// The guide with the FormBox of that id changed; the very guide when there is none or nothing changed.
export function updateFormBox(
  guide: JsonObject,
  formId: string,
  change: (box: JsonObject) => JsonObject,
): JsonObject {
  if (!findFormBox(guide, formId)) return guide;
  let done = false;
  return mapSteps(guide, (step) => {
    if (done || !isFormBox(step) || stepId(step) !== formId) return step;
    done = true;
    return change(step);
  });
}
