// The graph library copies the properties of a cell again and again: it deep-merges a new cell's
// properties with its shape's, deep-copies them into the cell's store, and copies a property at every
// change of a path in it. It does so with lodash's `merge` and `cloneDeep`, which remember each
// object they have entered in a list searched from the start, so a copy of a cell's look cost in
// proportion to the square of its size: on a large guide those copies took a third of a load.
// The build gives the library this module in place of lodash (see `lodashWithFastCopies`): the same
// functions, but `merge` and `cloneDeep` copy a tree of plain objects, arrays, functions and
// primitives themselves, with the same outcome, and hand anything else to lodash.
import lodashCloneDeep from "lodash-es/cloneDeep.js";
import lodashIsPlainObject from "lodash-es/isPlainObject.js";
import lodashMerge from "lodash-es/merge.js";

export * from "lodash-es/lodash.js";

type Tree = Record<PropertyKey, unknown>;

/** Met in a value the copies below do not handle: lodash copies the whole value instead. */
class NotPlain {}
const NOT_PLAIN = new NotPlain();

/** An object lodash takes for a plain one and copies by its own enumerable keys alone. */
function isPlainTree(value: object): boolean {
  const proto = Object.getPrototypeOf(value) as unknown;
  if (proto !== Object.prototype && proto !== null) {
    // An object of another page's realm may still be plain to lodash: it copies that one itself.
    if (lodashIsPlainObject(value)) throw NOT_PLAIN;
    return false;
  }
  // Objects that lodash may read as array-likes by their length (arguments objects among them),
  // and objects with symbol keys, which it copies too, are left to it.
  if (typeof (value as Tree).length === "number" || Object.getOwnPropertySymbols(value).length > 0) throw NOT_PLAIN;
  return true;
}

const isArray = (value: unknown): value is unknown[] => Array.isArray(value) && Object.getPrototypeOf(value) === Array.prototype;

// lodash reads neither key from an object when it merges (a "__proto__" set here would change the
// prototype of every object), and writes "__proto__" as a key of the copy when it copies.
const unsafeKey = (key: string) => key === "__proto__" || key === "constructor";

/** lodash's equality of two values for a merge: strict, with NaN equal to itself. */
const same = (a: unknown, b: unknown) => a === b || (a !== a && b !== b);

/** Copies `value` as lodash's `cloneDeep` does; objects met twice are copied once. */
function copy(value: unknown, copies: Map<object, unknown>): unknown {
  if (typeof value === "function") return value;
  if (typeof value !== "object" || value === null) return value;
  const done = copies.get(value);
  if (done !== undefined) return done;
  if (isArray(value)) {
    const out: unknown[] = new Array(value.length);
    copies.set(value, out);
    for (let i = 0; i < value.length; i++) out[i] = copy(value[i], copies);
    return out;
  }
  if (!isPlainTree(value)) throw NOT_PLAIN;
  const out: Tree = {};
  copies.set(value, out);
  for (const key of Object.keys(value)) {
    if (unsafeKey(key)) throw NOT_PLAIN;
    out[key] = copy((value as Tree)[key], copies);
  }
  return out;
}

export function cloneDeep<T>(value: T): T {
  if (typeof value !== "object" || value === null) return lodashCloneDeep(value);
  try {
    return copy(value, new Map()) as T;
  } catch (e) {
    if (e !== NOT_PLAIN) throw e;
    return lodashCloneDeep(value);
  }
}

function assign(object: Tree, key: string, value: unknown): void {
  if (value === undefined ? !(key in object) : !same(object[key], value)) object[key] = value;
}

/** What a merge puts a plain object or array `from` into, in place of `into`. */
function mergeTarget(from: object, into: unknown): object {
  if (isArray(from)) return isArray(into) ? into : [];
  return typeof into === "object" && into !== null ? into : {};
}

/**
 * Merges `source` into `object` as lodash's `merge` does: plain objects and arrays are merged into
 * what `object` holds under the same key (a new one where that is no object), and any other value
 * is set as it is, undefined only where `object` has nothing under that key. `entered` holds the
 * objects of `source` being merged, with their targets, so that a loop in it is merged once.
 */
function mergeInto(object: Tree, source: Tree, entered: Map<object, object>): void {
  if (object === source) return;
  const keys = isArray(source) ? Array.from(source, (_, i) => String(i)) : Object.keys(source);
  for (const key of keys) {
    const from = source[key];
    if (typeof from !== "object" || from === null || !(isArray(from) || isPlainTree(from))) {
      assign(object, key, from);
      continue;
    }
    const looped = entered.get(from);
    if (looped !== undefined) {
      assign(object, key, looped);
      continue;
    }
    const target = mergeTarget(from, object[key]);
    entered.set(from, target);
    mergeInto(target as Tree, from as Tree, entered);
    entered.delete(from);
    assign(object, key, target);
  }
}

/**
 * Throws where the tree under `value` holds what a merge here does not handle: keys lodash reads in
 * a way of its own, typed arrays, which it copies, and in a target (`leavesToo` false) any object
 * but plain ones and arrays, which lodash would merge into in place.
 */
function checkTree(value: unknown, leavesToo: boolean, seen: Set<object>): void {
  if (typeof value !== "object" || value === null || seen.has(value)) return;
  seen.add(value);
  if (ArrayBuffer.isView(value)) throw NOT_PLAIN;
  if (isArray(value)) {
    for (const item of value) checkTree(item, leavesToo, seen);
    return;
  }
  if (!isPlainTree(value)) {
    if (leavesToo) return;
    throw NOT_PLAIN;
  }
  for (const key of Object.keys(value)) {
    if (unsafeKey(key)) throw NOT_PLAIN;
    checkTree((value as Tree)[key], leavesToo, seen);
  }
}

/** A value a merge here takes whole, as a target or a source: a plain object or an array. */
const isTree = (value: unknown): boolean => typeof value === "object" && value !== null && (isArray(value) || isPlainTree(value));

export function merge(object: unknown, ...sources: unknown[]): unknown {
  // lodash skips every source that is not truthy; one that is no object is left to it too.
  const given = sources.filter(Boolean);
  try {
    // The whole of every tree is checked first, since the merge changes the target as it goes.
    if (!isTree(object) || !given.every(isTree)) throw NOT_PLAIN;
    checkTree(object, false, new Set());
    for (const source of given) checkTree(source, true, new Set());
  } catch (e) {
    if (e !== NOT_PLAIN) throw e;
    return lodashMerge(object, ...sources);
  }
  for (const source of given) mergeInto(object as Tree, source as Tree, new Map());
  return object;
}
