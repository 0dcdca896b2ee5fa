// The document's field definitions, looked up by id.

import { isObject, listOf, member, textOf, type Json, type JsonObject } from "./json.ts";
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

/** Fields by id, the first definition of an id winning as in `fieldById`; for lookups in loops. */
export interface FieldIndex {
  get(fieldId: string): JsonObject | undefined;
  has(fieldId: string): boolean;
}

// The list is read only as far as the lookups so far needed: a redraw of a few forms of a large
// definition looks up a few fields.
class LazyFieldIndex implements FieldIndex {
  private readonly index = new Map<string, JsonObject>();
  private read = 0;

  constructor(private readonly fields: readonly Json[]) {}

  get(fieldId: string): JsonObject | undefined {
    const known = this.index.get(fieldId);
    if (known) return known;
    while (this.read < this.fields.length) {
      const field = this.fields[this.read++];
      const id = isObject(field) ? fieldIdOf(field) : undefined;
      if (id === undefined || this.index.has(id)) continue;
      this.index.set(id, field as JsonObject);
      if (id === fieldId) return field as JsonObject;
    }
    return undefined;
  }

  has(fieldId: string): boolean {
    return this.get(fieldId) !== undefined;
  }
}

export function fieldIndex(document: JsonObject): FieldIndex {
  return new LazyFieldIndex(listOf(member(document, "fields")));
}
