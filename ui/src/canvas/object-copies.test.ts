import { expect, test } from "vitest";
import lodashCloneDeep from "lodash-es/cloneDeep.js";
import lodashMerge from "lodash-es/merge.js";
import { seededRandom } from "../testing/generated-guides.ts";
import { cloneDeep, merge } from "./object-copies.ts";

// The copies must give what lodash gives, on the trees the graph library copies and on everything
// else: each case is built twice from one seed, once for lodash and once for the copies, and the
// outcome compared with the inputs afterwards (a merge changes its target), object identities included.

const FUNCTIONS = [() => 1, function named() {}];

class Point {
  constructor(
    public x = 1,
    public y = 2,
  ) {}
}

/** Counts what is set on it: a merge left to lodash must not have set anything before. */
class Counting {
  calls: unknown[] = [];
  set v(value: unknown) {
    this.calls.push(value);
  }
}

function argumentsOf(..._: unknown[]): IArguments {
  // eslint-disable-next-line prefer-rest-params
  return arguments;
}

/** Values lodash treats in a way of its own, each made anew per case. */
const ODD_VALUES: (() => unknown)[] = [
  () => new Point(),
  () => new Date(0),
  () => new Uint8Array([1, 2]),
  () => Object.assign(Object.create(null) as object, { a: 1, b: { c: 2 } }),
  () => JSON.parse('{"__proto__": {"polluted": 1}, "a": 1}') as unknown,
  () => ({ constructor: { a: 1 } }),
  () => ({ length: 2, a: 1 }),
  () => ({ [Symbol.for("s")]: 1, a: 2 }),
  () => argumentsOf(1, 2),
  () => new Map([[1, 2]]),
];

/** A tree from `seed`: mostly plain objects and arrays, with shared parts, loops and now and then an odd value. */
function tree(seed: number, oddness: number): unknown {
  const r = seededRandom(seed);
  const pick = <T>(xs: readonly T[]): T => xs[Math.floor(r() * xs.length)]!;
  const made: object[] = [];
  const leaf = (): unknown => pick([0, -0, 1, NaN, "", "text", true, false, null, undefined, ...FUNCTIONS]);
  const value = (depth: number): unknown => {
    const roll = r();
    if (roll < oddness) return pick(ODD_VALUES)();
    if (made.length > 0 && roll < oddness + 0.08) return pick(made);
    if (depth > 3 || roll > 0.7) return leaf();
    if (roll < 0.45) {
      const out: unknown[] = [];
      made.push(out);
      const n = Math.floor(r() * 4);
      for (let i = 0; i < n; i++) if (r() > 0.1) out[i] = value(depth + 1);
      out.length = n;
      return out;
    }
    const out: Record<string, unknown> = {};
    made.push(out);
    const n = Math.floor(r() * 4);
    for (let i = 0; i < n; i++) out[pick(["a", "b", "c", "d", "toString", "0", "1"])] = value(depth + 1);
    return out;
  };
  return value(0);
}

/** Every object reachable from `roots`, numbered as first met, with its kind and own enumerable keys. */
function describe(roots: unknown[]): string {
  const ids = new Map<object, number>();
  const walk = (v: unknown): unknown => {
    if (typeof v === "function") return `function ${FUNCTIONS.indexOf(v as () => void)}`;
    if (typeof v === "number") return Object.is(v, -0) ? "-0" : Number.isNaN(v) ? "NaN" : v;
    if (v === undefined) return "undefined";
    if (typeof v !== "object" || v === null) return v;
    const seen = ids.get(v);
    if (seen !== undefined) return `#${seen}`;
    const id = ids.size;
    ids.set(v, id);
    const proto = Object.getPrototypeOf(v) as { constructor?: { name: string } } | null;
    const kind = proto === null ? "null" : (proto.constructor?.name ?? "?");
    if (v instanceof Date) return { id, kind, time: v.getTime() };
    if (v instanceof Map) return { id, kind, entries: [...v].map((e) => e.map(walk)) };
    const keys = Reflect.ownKeys(v).filter((k) => Object.getOwnPropertyDescriptor(v, k)?.enumerable);
    const length = Array.isArray(v) ? v.length : undefined;
    return { id, kind, length, own: keys.map((k) => [String(k), walk((v as Record<PropertyKey, unknown>)[k])]) };
  };
  return JSON.stringify(roots.map(walk));
}

const outcome = (run: () => unknown, inputs: unknown[]): string => {
  try {
    return describe([run(), ...inputs]);
  } catch (e) {
    return `threw ${String(e)}`;
  }
};

test("cloneDeep copies every tree as lodash does", () => {
  for (let seed = 1; seed <= 3000; seed++) {
    const oddness = seed % 3 === 0 ? 0.06 : 0;
    const [a, b] = [tree(seed, oddness), tree(seed, oddness)];
    expect(outcome(() => cloneDeep(b), [b]), `seed ${seed}`).toBe(outcome(() => lodashCloneDeep(a), [a]));
  }
});

test("merge merges every set of trees as lodash does, into the target and into what it holds", () => {
  for (let seed = 1; seed <= 3000; seed++) {
    const oddness = seed % 3 === 0 ? 0.06 : 0;
    const count = 1 + (seed % 3);
    const make = () => Array.from({ length: count + 1 }, (_, i) => (i === 0 && seed % 2 === 0 ? {} : tree(seed * 7 + i, oddness)));
    const [a, b] = [make(), make()];
    expect(outcome(() => merge(b[0], ...b.slice(1)), b), `seed ${seed}`).toBe(outcome(() => lodashMerge(a[0], ...a.slice(1)), a));
  }
});

test("values lodash treats in a way of its own come out as lodash gives them", () => {
  const cases: (() => unknown[])[] = [
    () => [{ a: { length: 2, 0: "x" } }, { a: [1] }],
    () => [{}, { constructor: { a: 1 } }],
    () => [{}, { constructor: () => 1 }],
    () => [{}, JSON.parse('{"__proto__": {"p": 1}, "a": 1}')],
    () => [{}, { a: argumentsOf(1, 2) }],
    () => [{ a: argumentsOf(1, 2) }, { a: { 0: 5 } }],
    () => [{ a: new Point() }, { a: { x: 5 } }],
    () => [{ a: new Counting() }, { a: { v: 1 } }, { b: new Uint8Array([1]) }],
    () => [{}, { a: new Uint8Array([1]) }],
    () => [{ a: { [Symbol.for("s")]: 1 } }, { a: { b: 2 } }],
    () => [{}, { a: { [Symbol.for("s")]: 1 } }],
    // More objects than a copy keeps in its list, some of them met twice.
    () => {
      const [first, late] = [{ s: 1 }, { s: 2 }];
      return [{}, { list: Array.from({ length: 50 }, (_, i) => ({ i, first, again: i >= 40 ? late : { i } })) }];
    },
  ];
  for (const [i, make] of cases.entries()) {
    const [a, b] = [make(), make()];
    expect(outcome(() => merge(b[0], ...b.slice(1)), b), `merge case ${i}`).toBe(outcome(() => lodashMerge(a[0], ...a.slice(1)), a));
    const [c, d] = [make(), make()];
    expect(outcome(() => cloneDeep(d), [d]), `cloneDeep case ${i}`).toBe(outcome(() => lodashCloneDeep(c), [c]));
  }
  // A key "__proto__" read from a document is merged into no prototype.
  expect(({} as Record<string, unknown>).p).toBeUndefined();
});

test("the copies leave nothing shared with what they copied, as lodash does not", () => {
  const look = { attrs: { body: { fill: "#fff" } }, ports: { items: [{ id: "left" }] } };
  const copied = cloneDeep(look);
  copied.attrs.body.fill = "#000";
  copied.ports.items[0]!.id = "right";
  expect(look).toEqual({ attrs: { body: { fill: "#fff" } }, ports: { items: [{ id: "left" }] } });
  const merged = merge({}, look, { attrs: { label: { text: "Form" } } }) as typeof look & { attrs: { label: { text: string } } };
  expect(merged.attrs).toEqual({ body: { fill: "#fff" }, label: { text: "Form" } });
  expect(merged.attrs.body).not.toBe(look.attrs.body);
});
