// The canvas's shortcuts through the graph library's lookups answer what the library answers.
import { Cell, Node, Registry } from "@antv/x6";
import { expect, test } from "vitest";
import { registerArrowheads } from "./arrowheads.ts";
import { rememberAttrDefinitions } from "./attr-definitions.ts";

test("an arrowhead of each size has the library's own shape, and a change to one drawn leaves the next as it was", () => {
  registerArrowheads();
  const block = Registry.Marker.registry.get("block")!;
  for (const args of [{ width: 10, height: 7 }, { width: 12, height: 9 }, { width: 10, height: 7 }]) {
    const shape = block(args) as Record<string, unknown>;
    expect(shape).toEqual(Registry.Marker.presets.block(args));
    shape.d = "M 0 0";
  }
});

test("an attribute's definition is the library's, for each class's hooks", () => {
  const own = { set: () => ({}) };
  const Hooked = Node.define({ attrHooks: { strokeWidth: own } });
  const plain = new (Node.define({}))();
  const hooked = new Hooked();
  const asTheLibrary = (cell: Cell, name: string) => Cell.prototype.getAttrDefinition.call(cell, name);
  const names = ["refX", "ref-x", "text", "strokeWidth", "fontSize", "no-such-attr", ""];
  const before = [plain, hooked].map((cell) => names.map((n) => asTheLibrary(cell, n)));
  rememberAttrDefinitions();
  for (let twice = 0; twice < 2; twice++) expect([plain, hooked].map((cell) => names.map((n) => cell.getAttrDefinition(n)))).toEqual(before);
  expect(hooked.getAttrDefinition("strokeWidth")).toBe(own);
  expect(plain.getAttrDefinition("strokeWidth")).toBeNull();
});
