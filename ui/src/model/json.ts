// Plain JSON values as documents hold them, and the few readers every model module uses. Documents
// come from files and the back end, so every read checks the kind before trusting a value.

export type Json = null | boolean | number | string | Json[] | JsonObject;
export interface JsonObject {
  [key: string]: Json;
}

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function textOf(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

export function listOf(value: unknown): Json[] {
  return Array.isArray(value) ? value : [];
}

export function objectsOf(value: unknown): JsonObject[] {
  return listOf(value).filter(isObject);
}

export function textsOf(value: unknown): string[] {
  return listOf(value).filter((entry): entry is string => typeof entry === "string");
}

// Two lists cut where they differ: the stretch of each between the longest start and end the two
// share, items compared by identity, and where the stretches start.
export function differingStretch<T extends Json>(was: readonly T[], is: readonly T[]): { was: T[]; is: T[]; start: number } {
  let start = 0;
  while (start < was.length && start < is.length && was[start] === is[start]) start++;
  let end = 0;
  while (end < was.length - start && end < is.length - start && was[was.length - 1 - end] === is[is.length - 1 - end]) end++;
  return { was: was.slice(start, was.length - end), is: is.slice(start, is.length - end), start };
}

export function hasOwn(object: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

// Whether the object holds no key of its own: found at the first key, where a count of its keys
// lists the thousand positions of a large guide.
export function hasNoKeys(object: object): boolean {
  for (const key in object) if (hasOwn(object, key)) return false;
  return true;
}

// Reads a key only when the object holds it itself, so "__proto__" or "constructor" in a document
// never reach the prototype. Every member the prototype gives is a function but "__proto__", and no
// JSON value is one, so only those reads need the slower look at the object's own keys: every pass
// over a large guide reads a few members of each step.
export function member(object: JsonObject, key: string): Json | undefined {
  const value = object[key];
  if (value === undefined) return undefined;
  return (typeof value === "function" || key === "__proto__") && !hasOwn(object, key) ? undefined : value;
}

/**
 * Members no object's prototype holds, which the passes over every step or edge of a guide read
 * straight off the object (`(step as OwnKeys).op`), as `member` would give them: there each read
 * meets objects of a few shapes, where `member` serves every key of every object, and the passes of
 * an edit of a 1,000-form guide took about 1.4 times as long through it.
 */
export interface OwnKeys {
  readonly op?: Json;
  readonly id?: Json;
  readonly from?: Json;
  readonly to?: Json;
  readonly fields?: Json;
}

// A copy with the given keys set; an undefined value removes its key. Existing keys keep their
// place, new ones follow.
export function withKeys(object: JsonObject, patch: Record<string, Json | undefined>): JsonObject {
  const out: JsonObject = {};
  for (const key of Object.keys(object)) {
    const value = hasOwn(patch, key) ? patch[key] : object[key];
    if (value !== undefined) define(out, key, value);
  }
  for (const key of Object.keys(patch)) {
    const value = patch[key];
    if (value !== undefined && !hasOwn(object, key)) define(out, key, value);
  }
  return out;
}

// Plain assignment of "__proto__" would change the object's prototype instead of adding a key.
export function define(object: JsonObject, key: string, value: Json): void {
  if (key === "__proto__") {
    Object.defineProperty(object, key, { value, enumerable: true, writable: true, configurable: true });
  } else {
    object[key] = value;
  }
}

// A list that is left out when empty.
export function nonEmpty<T extends Json>(list: T[]): T[] | undefined {
  return list.length > 0 ? list : undefined;
}

// A list with each entry changed, or the very value when no entry changed (or it is not a list).
export function mapEntries<T extends Json | undefined>(value: T, change: (entry: Json) => Json): T | Json[] {
  if (!Array.isArray(value)) return value;
  const next = value.map(change);
  return next.every((entry, i) => entry === value[i]) ? value : next;
}

// The list with `entry` moved `delta` places, or undefined when it is absent or would leave the list.
export function movedEntry<T>(list: readonly T[], entry: T, delta: number): T[] | undefined {
  const from = list.indexOf(entry);
  const to = from + delta;
  if (from < 0 || !Number.isInteger(delta) || to < 0 || to >= list.length) return undefined;
  const next = list.slice();
  next.splice(from, 1);
  next.splice(to, 0, entry);
  return next;
}

/**
 * Whether two values say the same, the order of an object's keys aside (it changes neither what a
 * document means nor what is drawn of it); parts both share are passed over at once.
 */
export const sameJson = (a: unknown, b: unknown): boolean => sameValues(a, b, false);

// Whether two values write the same JSON text, found without writing it: parts both share are
// passed over at once, so comparing a large document with a copy that changed a little is cheap.
export const sameJsonText = (a: unknown, b: unknown): boolean => sameValues(a, b, true);

/** With `ordered`, an object's keys must also stand in the same order. */
function sameValues(a: unknown, b: unknown, ordered: boolean): boolean {
  if (a === b) return true;
  if (Array.isArray(a) && Array.isArray(b)) {
    // Array holes and undefined items are written as null.
    return a.length === b.length && a.every((item, i) => sameValues(item ?? null, b[i] ?? null, ordered));
  }
  if (isObject(a) && isObject(b)) {
    const keys = shownKeys(a);
    const others = shownKeys(b);
    const matches = (key: string, i: number) => (ordered ? key === others[i] : hasOwn(b, key));
    return keys.length === others.length && keys.every((key, i) => matches(key, i) && sameValues(a[key], b[key], ordered));
  }
  return JSON.stringify(a) === JSON.stringify(b);
}

const shownKeys = (object: JsonObject): string[] => Object.keys(object).filter((key) => object[key] !== undefined);
