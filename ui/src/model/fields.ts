// The document's field definitions, looked up by id.

import { isObject, listOf, member, textOf, type JsonObject } from "./json.ts";
import { trim } from "./text.ts";

export function fieldDefs(document: JsonObject): JsonObject[] {
  return listOf(member(document, "fields")).filter(isObject);
}

export function fieldIdOf(field: JsonObject): string | undefined {
  return textOf(member(field, "fieldId"));
}

export function fieldById(document: JsonObject, fieldId: string): JsonObject | undefined {
  return fieldDefs(document).find((field) => fieldIdOf(field) === fieldId);
}

// The trimmed label of the field with that id, or undefined when it has none.
export function fieldLabel(document: JsonObject, fieldId: string): string | undefined {
  const field = fieldById(document, fieldId);
  const label = field && textOf(member(field, "label"));
  const trimmed = label === undefined ? "" : trim(label);
  return trimmed === "" ? undefined : trimmed;
}

// Every field by id, the first definition of an id winning as in `fieldById`; for lookups in loops.
export function fieldIndex(document: JsonObject): Map<string, JsonObject> {
  const index = new Map<string, JsonObject>();
  for (const field of fieldDefs(document)) {
    const id = fieldIdOf(field);
    if (id !== undefined && !index.has(id)) index.set(id, field);
  }
  return index;
}
