// The graph library copies the properties of a cell again and again: it deep-merges a new cell's
// properties with its shape's, deep-copies them into the cell's store, and copies a property at every
// change of a path in it. It does so with lodash's `merge` and `cloneDeep`, which tell a plain
// object by the source text of its constructor and remember the objects they have entered in a list
// of up to two hundred, searched from the start through several calls each: on a large guide those
// copies took a third of a load.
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

/**
 * An object lodash takes for a plain one and copies by its own enumerable keys alone. Its merge
 * reads no symbol keys, so a merge asks `withSymbols` false and merges such an object here too.
 */
function isPlainTree(value: object, withSymbols = true): boolean {
  const proto = Object.getPrototypeOf(value) as unknown;
  if (proto !== Object.prototype && proto !== null) {
    // An object of another page's realm may still be plain to lodash: it copies that one itself.
    if (lodashIsPlainObject(value)) throw NOT_PLAIN;
    return false;
  }
  // Objects that lodash may read as array-likes by their length (arguments objects among them),
  // and objects with symbol keys, which its copy copies too, are left to it.
  if (typeof (value as Tree).length === "number" || (withSymbols && Object.getOwnPropertySymbols(value).length > 0)) throw NOT_PLAIN;
  return true;
}

const isArray = (value: unknown): value is unknown[] => Array.isArray(value) && Object.getPrototypeOf(value) === Array.prototype;

// lodash reads neither key from an object when it merges (a "__proto__" set here would change the
// prototype of every object), and writes "__proto__" as a key of the copy when it copies.
const unsafeKey = (key: string) => key === "__proto__" || key === "constructor";

/**
 * The objects a copy has met, with their copies. A cell's look holds a few dozen objects, which a
 * list finds faster than a map (whose every new key gets a hash made for it); a larger copy
 * moves to a map.
 */
class Copies {
  private readonly met: object[] = [];
  private readonly made: unknown[] = [];
  private map: Map<object, unknown> | undefined;

  get(value: object): unknown {
    if (this.map) return this.map.get(value);
    const at = this.met.indexOf(value);
    return at < 0 ? undefined : this.made[at];
  }

  set(value: object, made: unknown): void {
    if (this.map) {
      this.map.set(value, made);
      return;
    }
    this.met.push(value);
    this.made.push(made);
    if (this.met.length > LIST_AT_MOST) this.map = new Map(this.met.map((met, i) => [met, this.made[i]]));
  }
}

const LIST_AT_MOST = 32;

/** Copies `value` as lodash's `cloneDeep` does; objects met twice are copied once. */
function copy(value: unknown, copies: Copies): unknown {
  if (typeof value === "function") return value;
  if (typeof value !== "object" || value === null) return value;
  const done = copies.get(value);
  if (done !== undefined) return done;
  if (isArray(value)) {
    const out: unknown[] = new Array(value.length);
    copies.set(value, out);
    indexKeys(value);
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
    return copy(value, new Copies()) as T;
  } catch (e) {
    if (e !== NOT_PLAIN) throw e;
    return lodashCloneDeep(value);
  }
}

/** The keys of an array that holds an item at every index and nothing else; else lodash copies it. */
function indexKeys(array: unknown[]): string[] {
  const keys = Object.keys(array);
  if (keys.length !== array.length || (keys.length > 0 && keys[keys.length - 1] !== String(keys.length - 1))) throw NOT_PLAIN;
  return keys;
}

/**
 * One merge, and how to take it back when it meets what it does not handle, before it is left to
 * lodash: each value it set is noted, with what stood there before, four entries a value. A merge
 * into an empty target (as every new cell's is) writes into no object but those it made: it is
 * taken back by emptying that target, and notes nothing.
 */
class Merging {
  // The source objects being merged, from the top down, with their targets, so that a loop in a
  // source is merged once: a path holds a few objects, which a list finds fastest.
  private readonly entered: object[] = [];
  private readonly targets: object[] = [];
  private readonly undo: unknown[] = [];
  private readonly intoEmpty: boolean;

  constructor(private readonly root: Tree) {
    this.intoEmpty = Object.keys(root).length === 0;
  }

  /** The target a source object now being merged goes into. */
  targetOf(from: object): object | undefined {
    const at = this.entered.indexOf(from);
    return at < 0 ? undefined : this.targets[at];
  }

  enter(from: object, target: object): void {
    this.entered.push(from);
    this.targets.push(target);
  }

  leave(): void {
    this.entered.pop();
    this.targets.pop();
  }

  /** Sets `value` as lodash does: unless the same stands there, and undefined only where nothing does. */
  assign(object: Tree, key: string, value: unknown): void {
    const had = object[key];
    if (value === undefined ? key in object : had === value || (had !== had && value !== value)) return;
    if (!this.intoEmpty) this.undo.push(object, key, Object.hasOwn(object, key), had);
    object[key] = value;
  }

  takeBack(): void {
    if (this.intoEmpty) {
      for (const key of Object.keys(this.root)) delete this.root[key];
      if (Array.isArray(this.root)) this.root.length = 0;
      return;
    }
    const undo = this.undo;
    for (let i = undo.length - 4; i >= 0; i -= 4) {
      const object = undo[i] as Tree;
      const key = undo[i + 1] as string;
      if (undo[i + 2] === true) object[key] = undo[i + 3];
      else delete object[key];
    }
  }
}

/**
 * What a merge puts the plain object or array `from` into, in place of `into`. Into another kind of
 * object lodash merges in place, where setting a value may do more than set it: that is left to it,
 * as are the array-likes (arguments objects among them) it makes arrays or plain objects of.
 */
function mergeTarget(from: object, into: unknown): object {
  if (typeof into !== "object" || into === null) return isArray(from) ? [] : {};
  if (!isArray(into) && !isPlainTree(into, false)) throw NOT_PLAIN;
  if (isArray(from)) return isArray(into) ? into : [];
  return into;
}

/**
 * Merges `source` into `object` as lodash's `merge` does: plain objects and arrays are merged into
 * what `object` holds under the same key (a new one where that is no object), and any other value
 * is set as it is.
 */
function mergeInto(object: Tree, source: Tree, merging: Merging): void {
  if (object === source) return;
  for (const key of isArray(source) ? indexKeys(source) : Object.keys(source)) {
    if (unsafeKey(key)) throw NOT_PLAIN;
    const from = source[key];
    if (typeof from === "object" && from !== null && ArrayBuffer.isView(from)) throw NOT_PLAIN;
    if (typeof from !== "object" || from === null || !(isArray(from) || isPlainTree(from, false))) {
      merging.assign(object, key, from);
      continue;
    }
    const looped = merging.targetOf(from);
    if (looped !== undefined) {
      merging.assign(object, key, looped);
      continue;
    }
    const target = mergeTarget(from, object[key]);
    merging.enter(from, target);
    mergeInto(target as Tree, from as Tree, merging);
    merging.leave();
    merging.assign(object, key, target);
  }
}

/** A target or source a merge here takes whole: a plain object or an array. */
function isTree(value: unknown): boolean {
  try {
    return typeof value === "object" && value !== null && (isArray(value) || isPlainTree(value, false));
  } catch (e) {
    if (e !== NOT_PLAIN) throw e;
    return false;
  }
}

export function merge(object: unknown, ...sources: unknown[]): unknown {
  // lodash skips every source that is not truthy.
  const given = sources.filter(Boolean);
  if (!isTree(object) || !given.every(isTree)) return lodashMerge(object, ...sources);
  const merging = new Merging(object as Tree);
  try {
    for (const source of given) mergeInto(object as Tree, source as Tree, merging);
    return object;
  } catch (e) {
    if (e !== NOT_PLAIN) throw e;
    merging.takeBack();
    return lodashMerge(object, ...sources);
  }
}
