import { describe, expect, it } from "vitest";
import { strategyLabel } from "./assignment-strategy.ts";
import {
  commodityType,
  isRequired,
  optionTexts,
  patchInventoryDelta,
  setCommodityType,
  setFieldProfile,
  setRequired,
  setStockDeltaDefault,
} from "./field-rules.ts";
import type { JsonObject } from "./json.ts";
import {
  analyzeStockChanges,
  hasStockFields,
  isStockField,
  isVersionedStockField,
  pairStockChanges,
  stockSense,
} from "./stock-changes.ts";
import { appearancePatch, appearancePreview, applyPatch, toggleCapability } from "./thing-capabilities.ts";

describe("thing capabilities and appearance", () => {
  it("turns Is a Process on over Appears on Stock and off again to no capabilities", () => {
    const document: JsonObject = { capabilities: [{ capability: "collection-stock" }, { note: "kept" }] };
    const on = applyPatch(document, toggleCapability(document, "process", true, ["collection-stock"]));
    expect(on.capabilities).toEqual([{ note: "kept" }, { capability: "process" }]);
    const only = { capabilities: [{ capability: "process" }] };
    expect(applyPatch(only, toggleCapability(only, "process", false))).toEqual({});
  });

  it("keeps only non-empty title and subtitle lists", () => {
    const document = { appearance: { title: ["a"], extra: 1 }, fields: [{ fieldId: "a", label: " Alpha " }] };
    expect(appearancePatch(document, "subtitle", ["b", ""])).toEqual({ appearance: { title: ["a"], subtitle: ["b"] } });
    expect(appearancePatch(document, "title", [" "])).toEqual({ appearance: undefined });
    expect(appearancePreview(document, ["a", "b"])).toBe("Alpha · b");
  });
});

const stock = (fieldId: string, uses: string, extra: JsonObject = {}) => ({ fieldId, label: fieldId.toUpperCase(), uses, ...extra });

describe("stock fields", () => {
  it.each([
    [stock("a", "@varirev/stock-decrease@0.2.0"), "out", true, true],
    [stock("a", "@varirev/stock-increase@0.1.0"), "in", true, false],
    [stock("a", "@other/inventory-increase@1.0.0"), "in", true, false],
    [stock("a", "@x/stock-increase@0.2.5"), "in", true, true],
    [{ fieldId: "a", capabilities: [{ capability: "inventory-delta", quantitySense: "sideways" }, { capability: "inventory-delta", quantitySense: "consume" }] }, "out", true, false],
    [{ fieldId: "a", capabilities: [{ capability: "inventory-delta", quantitySense: "produce" }] }, "in", true, false],
    [{ fieldId: "a", uses: "@varirev/multiline-text@1.0.0" }, undefined, false, false],
  ])("%o has sense %s, stock %s, versioned %s", (field, sense, isStock, versioned) => {
    expect(stockSense(field)).toBe(sense);
    expect(isStockField(field)).toBe(isStock);
    expect(isVersionedStockField(field)).toBe(versioned);
  });

  const process = (fields: JsonObject[]): JsonObject => ({
    fields,
    flowGuides: [{ id: "g", steps: [{ op: "collect-fields", id: "f1", label: " Take ", fields: ["out"] }, { op: "collect-fields", id: "f2", fields: ["out", "in"] }] }],
  });

  it("reads a lone pair as standing alone and as balancing once paired", () => {
    const document = process([stock("out", "@varirev/stock-decrease@0.2.0"), stock("in", "@varirev/stock-increase@0.2.0")]);
    expect(hasStockFields(document)).toBe(true);
    const alone = analyzeStockChanges(document);
    expect(alone.status).toBe("stands_alone");
    expect(alone.goingOut[0]?.formLabels).toEqual(["Take", "f2"]);
    const paired = pairStockChanges(document) as JsonObject;
    expect((paired.fields as JsonObject[]).map((f) => f.rules)).toEqual([
      [{ rule: "balances-with", field: "in", level: "invariant" }],
      [{ rule: "balances-with", field: "out", level: "invariant" }],
    ]);
    expect(analyzeStockChanges(paired)).toMatchObject({
      status: "balances",
      statusText: "Balances — OUT ↔ IN. Continues hold still-needed stock as claimed until each side is filled.",
    });
    expect(pairStockChanges(paired)).toBeUndefined();
  });

  it("names the fields without a counterpart and refuses to pair two outgoing with one incoming", () => {
    const document = process([
      stock("out", "@varirev/stock-decrease@0.2.0", { rules: [{ rule: "balances-with", field: "in" }] }),
      stock("more", "@varirev/stock-decrease@0.2.0"),
      stock("in", "@varirev/stock-increase@0.2.0"),
    ]);
    expect(analyzeStockChanges(document).statusText).toBe(
      "Doesn’t balance yet — MORE, IN needs a counterpart (stock going out ↔ coming in).",
    );
    expect(pairStockChanges(document)).toBeUndefined();
    const oneSided = process([stock("out", "@varirev/stock-decrease@0.2.0", { rules: [{ rule: "balances-with", field: "out" }] })]);
    expect(analyzeStockChanges(oneSided).statusText).toContain("— a stock change needs a counterpart");
    expect(analyzeStockChanges({ fields: [] })).toMatchObject({ status: "empty", statusText: "No stock changes on this process yet." });
  });
});

describe("field settings", () => {
  it("turns required off by dropping the flag and every required rule", () => {
    const field = { fieldId: "a", required: true, rules: [{ rule: "required" }] };
    expect(isRequired(field)).toBe(true);
    expect(setRequired(field, false)).toEqual({ fieldId: "a" });
    expect(setRequired({ fieldId: "a", rules: [{ rule: "required" }, { rule: "other" }] }, true)).toEqual({
      fieldId: "a",
      rules: [{ rule: "other" }],
      required: true,
    });
  });

  it("keeps options only for single-choice profiles and shows them as texts", () => {
    const field = { fieldId: "a", shape: { kind: "string" }, options: ["x", 1, true] };
    expect(setFieldProfile(field, "@acme/single-choice@2.0.0")).toEqual({ fieldId: "a", options: ["x", 1, true], uses: "@acme/single-choice@2.0.0" });
    expect(setFieldProfile({ fieldId: "a" }, "@varirev/single-choice@1.0.0")).toEqual({ fieldId: "a", uses: "@varirev/single-choice@1.0.0", options: [] });
    expect(setFieldProfile(field, "@varirev/multiline-text@1.0.0")).toEqual({ fieldId: "a", uses: "@varirev/multiline-text@1.0.0" });
    expect(optionTexts(field)).toEqual(["x", "1", "true"]);
  });

  it("merges inventory-delta keys into one entry placed last", () => {
    const field: JsonObject = {
      fieldId: "a",
      capabilities: [
        { capability: "inventory-delta", quantitySense: "decrease", unitField: "u" },
        { capability: "exact" },
        { capability: "inventory-delta", quantitySense: "increase" },
      ],
    };
    expect(patchInventoryDelta(field, { commodityField: "c", unitField: "" }).capabilities).toEqual([
      { capability: "exact" },
      { capability: "inventory-delta", quantitySense: "decrease", commodityField: "c" },
    ]);
  });

  it("sets and clears the commodity type", () => {
    const field: JsonObject = { fieldId: "a", rules: [{ rule: "reference-conforms-to", path: "other", definition: "@x/y@1" }, { rule: "reference-conforms-to", definition: " " }] };
    expect(commodityType(field)).toBeUndefined();
    const set = setCommodityType(field, " @a/flour@1.0.0 ");
    expect(commodityType(set)).toBe("@a/flour@1.0.0");
    expect(set.rules).toEqual([
      { rule: "reference-conforms-to", path: "other", definition: "@x/y@1" },
      { rule: "reference-conforms-to", path: "commodity", definition: "@a/flour@1.0.0" },
    ]);
    expect(setCommodityType({ fieldId: "a", rules: [{ rule: "reference-conforms-to", path: "commodity", definition: "x" }] })).toEqual({ fieldId: "a" });
  });

  it("sets the default stock change with a finite amount and a trimmed unit", () => {
    const unitOnly = { fieldId: "a", capabilities: [{ capability: "stock-delta-default", unitSymbol: "kg" }] };
    expect(setStockDeltaDefault(unitOnly, { unitSymbol: " " })).toEqual({ fieldId: "a" });
    expect(setStockDeltaDefault(unitOnly, { amount: 2.5 }).capabilities).toEqual([{ capability: "stock-delta-default", amount: 2.5, unitSymbol: "kg" }]);
    expect(setStockDeltaDefault(unitOnly, { amount: Number.NaN, unitSymbol: " g " }).capabilities).toEqual([{ capability: "stock-delta-default", unitSymbol: "g" }]);
    const both = { fieldId: "a", capabilities: [{ capability: "stock-delta-default", amount: 3, unitSymbol: "kg" }] };
    expect(setStockDeltaDefault(both, { amount: null }).capabilities).toEqual([{ capability: "stock-delta-default", unitSymbol: "kg" }]);
  });

  it.each([
    [undefined, "default (offer-all)"],
    ["", "default (offer-all)"],
    ["pull-claim", "pull-claim"],
    ["custom", "custom"],
  ])("strategy %o reads %s", (strategy, label) => {
    expect(strategyLabel(strategy)).toBe(label);
  });
});
