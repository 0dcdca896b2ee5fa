// FormBox positions kept in the web view's storage per document (and draft) and guide, so that moved
// FormBoxes stay where they were when a document is opened again, whatever its stored file holds.
// Storage failures (a full quota, an unreadable entry) never reach the user.

import { formBoxIds, guidesOf } from "./guide.ts";
import { define, isObject, member, textOf, withKeys, type Json, type JsonObject } from "./json.ts";

export const LAYOUT_CACHE_PREFIX = "tarnivo-veldric.canvas-layout.v1:";

export type LayoutStorage = Pick<Storage, "getItem" | "setItem">;

type Point = { x: number; y: number };

function pointOf(value: unknown): Point | undefined {
  if (!isObject(value)) return undefined;
  const x = member(value, "x");
  const y = member(value, "y");
  return typeof x === "number" && typeof y === "number" ? { x, y } : undefined;
}

const guideKey = (guide: JsonObject) => textOf(member(guide, "id")) || "main";

export function draftLayoutKey(draftId: string, guideId: string): string {
  return `${LAYOUT_CACHE_PREFIX}draft:${draftId}:${guideId}`;
}

export function packageLayoutKey(documentId: string, guideId: string): string {
  return `${LAYOUT_CACHE_PREFIX}pkg:${documentId}:${guideId}`;
}

function storedSteps(guide: JsonObject): JsonObject {
  const layout = member(guide, "layout");
  const steps = isObject(layout) ? member(layout, "steps") : undefined;
  return isObject(steps) ? steps : {};
}

export function writePositions(storage: LayoutStorage, document: JsonObject, draftId?: string): void {
  const documentId = textOf(member(document, "id"));
  for (const guide of guidesOf(document)) {
    if (!isObject(guide)) continue;
    const steps: JsonObject = {};
    const stored = storedSteps(guide);
    for (const id of Object.keys(stored)) {
      const point = pointOf(stored[id]);
      if (point) define(steps, id, point);
    }
    if (Object.keys(steps).length === 0) continue;
    const text = JSON.stringify({ steps });
    if (documentId !== undefined) save(storage, packageLayoutKey(documentId, guideKey(guide)), text);
    if (draftId !== undefined) save(storage, draftLayoutKey(draftId, guideKey(guide)), text);
  }
}

function save(storage: LayoutStorage, key: string, text: string): void {
  try {
    storage.setItem(key, text);
  } catch {
    // A full or unavailable storage only costs the remembered positions.
  }
}

// The "steps" of a valid entry, or undefined for a missing, unreadable or malformed one.
function readEntry(storage: LayoutStorage, key: string): JsonObject | undefined {
  try {
    const text = storage.getItem(key);
    if (text === null) return undefined;
    const value: unknown = JSON.parse(text);
    const steps = isObject(value) ? member(value, "steps") : undefined;
    return isObject(steps) ? steps : undefined;
  } catch {
    return undefined;
  }
}

export function applyPositions(storage: LayoutStorage, document: JsonObject, draftId?: string): JsonObject {
  const guides = guidesOf(document);
  if (guides.length === 0) return document;
  const documentId = textOf(member(document, "id"));
  let changed = false;
  const next = guides.map((guide): Json => {
    if (!isObject(guide)) return guide;
    const fromDraft = draftId === undefined ? undefined : readEntry(storage, draftLayoutKey(draftId, guideKey(guide)));
    const entry = fromDraft ?? (documentId === undefined ? undefined : readEntry(storage, packageLayoutKey(documentId, guideKey(guide))));
    if (!entry) return guide;
    const ids = new Set(formBoxIds(guide));
    const merged = withKeys(storedSteps(guide), {});
    let moved = false;
    for (const id of Object.keys(entry)) {
      const point = pointOf(entry[id]);
      if (!ids.has(id) || !point) continue;
      const current = pointOf(member(merged, id));
      if (current && current.x === point.x && current.y === point.y) continue;
      define(merged, id, point);
      moved = true;
    }
    if (!moved) return guide;
    changed = true;
    const layout = member(guide, "layout");
    const fields = isObject(layout) ? member(layout, "fields") : undefined;
    return withKeys(guide, { layout: { steps: merged, fields: fields ?? {} } });
  });
  return changed ? withKeys(document, { flowGuides: next }) : document;
}
