import { describe, expect, it } from "vitest";
import type { JsonObject } from "./json.ts";
import { applyPositions, draftLayoutKey, packageLayoutKey, writePositions, type LayoutStorage } from "./layout-cache.ts";

class MapStorage implements LayoutStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

const document = (steps: JsonObject = {}, fields: JsonObject = { a: { stepId: "f", order: 0 } }): JsonObject => ({
  id: "@a/t@1.0.0",
  flowGuides: [
    {
      id: "g",
      steps: [{ op: "collect-fields", id: "f" }, { op: "collect-fields", id: "h" }, { op: "decide-next-step", id: "d" }],
      layout: { steps, fields },
    },
    { steps: [], layout: { steps: {} } },
  ],
});
const layoutOf = (d: JsonObject) => (d.flowGuides as JsonObject[])[0]?.layout;

describe("layout cache", () => {
  it("writes package and draft entries for guides with positions only", () => {
    const storage = new MapStorage();
    writePositions(storage, document({ f: { x: 1, y: 2 }, bad: { x: "1", y: 2 } }), "d1");
    expect([...storage.items]).toEqual([
      ["tarnivo-veldric.canvas-layout.v1:pkg:@a/t@1.0.0:g", '{"steps":{"f":{"x":1,"y":2}}}'],
      ["tarnivo-veldric.canvas-layout.v1:draft:d1:g", '{"steps":{"f":{"x":1,"y":2}}}'],
    ]);
  });

  it("applies the draft entry, falls back to the package entry and ignores unknown steps and text coordinates", () => {
    const storage = new MapStorage();
    storage.setItem(packageLayoutKey("@a/t@1.0.0", "g"), JSON.stringify({ steps: { f: { x: 5, y: 6 }, gone: { x: 1, y: 1 }, d: { x: 1, y: 1 }, h: { x: "x", y: 1 } } }));
    storage.setItem(draftLayoutKey("d1", "g"), JSON.stringify({ steps: { h: { x: 7, y: 8 } } }));
    const start = document({ f: { x: 0, y: 0 } });
    expect(layoutOf(applyPositions(storage, start, "d1"))).toEqual({ steps: { f: { x: 0, y: 0 }, h: { x: 7, y: 8 } }, fields: { a: { stepId: "f", order: 0 } } });
    expect(layoutOf(applyPositions(storage, start, "other"))).toEqual({ steps: { f: { x: 5, y: 6 } }, fields: { a: { stepId: "f", order: 0 } } });
    storage.setItem(draftLayoutKey("d1", "g"), "not json");
    expect(layoutOf(applyPositions(storage, start, "d1"))).toMatchObject({ steps: { f: { x: 5, y: 6 } } });
  });

  it("returns the very document when nothing moves or no entry is valid", () => {
    const storage = new MapStorage();
    const start = document({ f: { x: 5, y: 6 } });
    expect(applyPositions(storage, start)).toBe(start);
    storage.setItem(packageLayoutKey("@a/t@1.0.0", "g"), JSON.stringify({ steps: { f: { x: 5, y: 6 } } }));
    expect(applyPositions(storage, start)).toBe(start);
    storage.setItem(packageLayoutKey("@a/t@1.0.0", "g"), JSON.stringify({ steps: [] }));
    expect(applyPositions(storage, document())).toEqual(document());
    const none = { id: "x" };
    expect(applyPositions(storage, none)).toBe(none);
  });

  it("swallows storage failures", () => {
    const failing: LayoutStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
    };
    const start = document({ f: { x: 1, y: 1 } });
    expect(() => writePositions(failing, start, "d1")).not.toThrow();
    expect(applyPositions(failing, start, "d1")).toBe(start);
  });
});
