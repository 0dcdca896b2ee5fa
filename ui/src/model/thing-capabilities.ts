// A thing type's capabilities ("Appears on Stock", "Is a Process", "Is a Unit") and its appearance
// lists. Each change is a patch of document keys; an undefined value removes its key.

import { fieldLabel } from "./fields.ts";
import { isObject, listOf, member, textOf, withKeys, type Json, type JsonObject } from "./json.ts";
import { trim } from "./text.ts";

export type DocumentPatch = Record<string, Json | undefined>;

export const STOCK_CAPABILITY = "collection-stock";
export const PROCESS_CAPABILITY = "process";
export const UNIT_CAPABILITY = "collection-unit";

export function applyPatch(document: JsonObject, patch: DocumentPatch): JsonObject {
  return withKeys(document, patch);
}

const capabilityName = (entry: Json) => (isObject(entry) ? textOf(member(entry, "capability")) : undefined);

export function hasCapability(document: JsonObject, name: string): boolean {
  return listOf(member(document, "capabilities")).some((entry) => capabilityName(entry) === name);
}

export function toggleCapability(
  document: JsonObject,
  name: string,
  on: boolean,
  exclusive: readonly string[] = [],
): DocumentPatch {
  const removed = new Set([name, ...(on ? exclusive : [])]);
  const kept = listOf(member(document, "capabilities")).filter((entry) => {
    const entryName = capabilityName(entry);
    return entryName === undefined || !removed.has(entryName);
  });
  if (on) return { capabilities: [...kept, { capability: name }] };
  return { capabilities: kept.length > 0 ? kept : undefined };
}

export type AppearanceKey = "title" | "subtitle";

export function appearancePatch(document: JsonObject, key: AppearanceKey, fieldIds: readonly string[]): DocumentPatch {
  const current = member(document, "appearance");
  const lists: Record<AppearanceKey, Json | undefined> = {
    title: isObject(current) ? member(current, "title") : undefined,
    subtitle: isObject(current) ? member(current, "subtitle") : undefined,
  };
  lists[key] = [...fieldIds];
  const appearance: JsonObject = {};
  for (const name of ["title", "subtitle"] as const) {
    const ids = listOf(lists[name]).filter((id) => typeof id === "string" && trim(id) !== "");
    if (ids.length > 0) appearance[name] = ids;
  }
  return { appearance: Object.keys(appearance).length > 0 ? appearance : undefined };
}

export function appearancePreview(document: JsonObject, fieldIds: readonly string[]): string {
  return fieldIds.map((id) => fieldLabel(document, id) ?? id).join(" · ");
}
