// Rules behind the field editors: the required flag, single-choice options, and a field's stock
// settings (its inventory-delta capability, commodity type and default stock change).

import { isObject, listOf, member, nonEmpty, textOf, withKeys, type Json, type JsonObject } from "./json.ts";
import { fieldCapabilities } from "./stock-changes.ts";
import { trim } from "./text.ts";

export const SINGLE_CHOICE_PROFILE = "@varirev/single-choice@1.0.0";

const ruleName = (rule: Json) => (isObject(rule) ? member(rule, "rule") : undefined);

export function isRequired(field: JsonObject): boolean {
  return member(field, "required") === true || listOf(member(field, "rules")).some((r) => ruleName(r) === "required");
}

export function setRequired(field: JsonObject, on: boolean): JsonObject {
  const rules = listOf(member(field, "rules")).filter((r) => ruleName(r) !== "required");
  return withKeys(field, { rules: nonEmpty(rules), required: on ? true : undefined });
}

export function isSingleChoiceProfile(uses?: unknown): boolean {
  return typeof uses === "string" && (uses === SINGLE_CHOICE_PROFILE || uses.includes("/single-choice@"));
}

// A new field type: the profile replaces any inline shape; only single-choice fields keep options.
export function setFieldProfile(field: JsonObject, uses: string): JsonObject {
  const options = isSingleChoiceProfile(uses) ? listOf(member(field, "options")) : undefined;
  return withKeys(field, { uses, shape: undefined, options });
}

export function optionTexts(field: JsonObject): string[] {
  return listOf(member(field, "options")).map((option) => (typeof option === "string" ? option : JSON.stringify(option)));
}

export function refersToThings(field: JsonObject): boolean {
  return (textOf(member(field, "uses")) ?? "").includes("thing-reference");
}

export function inventoryDelta(field: JsonObject): JsonObject | undefined {
  return fieldCapabilities(field, "inventory-delta")[0];
}

// Capabilities without the named ones, then the given entry (if any) last.
function withCapability(field: JsonObject, name: string, entry: JsonObject | undefined): JsonObject {
  const others = listOf(member(field, "capabilities")).filter((c) => !(isObject(c) && member(c, "capability") === name));
  return withKeys(field, { capabilities: nonEmpty(entry ? [...others, entry] : others) });
}

export function patchInventoryDelta(field: JsonObject, keys: Record<string, Json>): JsonObject {
  const merged = withKeys({ capability: "inventory-delta" }, { ...(inventoryDelta(field) ?? {}), ...keys, capability: "inventory-delta" });
  const cleaned = withKeys(merged, {
    commodityField: member(merged, "commodityField") === "" ? undefined : member(merged, "commodityField"),
    unitField: member(merged, "unitField") === "" ? undefined : member(merged, "unitField"),
  });
  return withCapability(field, "inventory-delta", cleaned);
}

function isCommodityRule(rule: Json): boolean {
  if (!isObject(rule) || member(rule, "rule") !== "reference-conforms-to") return false;
  const path = member(rule, "path");
  return path === undefined || path === null || path === "" || path === "commodity";
}

export function commodityType(field: JsonObject): string | undefined {
  for (const rule of listOf(member(field, "rules"))) {
    if (!isCommodityRule(rule)) continue;
    const definition = trim(textOf(member(rule as JsonObject, "definition")) ?? "");
    if (definition !== "") return definition;
  }
  return undefined;
}

export function setCommodityType(field: JsonObject, definitionId?: string): JsonObject {
  const rules: Json[] = listOf(member(field, "rules")).filter((rule) => !isCommodityRule(rule));
  const id = trim(definitionId ?? "");
  if (id !== "") rules.push({ rule: "reference-conforms-to", path: "commodity", definition: id });
  return withKeys(field, { rules: nonEmpty(rules) });
}

export function stockDeltaDefault(field: JsonObject): JsonObject | undefined {
  return fieldCapabilities(field, "stock-delta-default")[0];
}

export function setStockDeltaDefault(
  field: JsonObject,
  given: { amount?: number | null; unitSymbol?: string },
): JsonObject {
  const stored = stockDeltaDefault(field) ?? {};
  const amount = "amount" in given ? given.amount : member(stored, "amount");
  const unitText = "unitSymbol" in given ? given.unitSymbol : textOf(member(stored, "unitSymbol"));
  const unit = trim(unitText ?? "");
  const finite = typeof amount === "number" && Number.isFinite(amount);
  if (!finite && unit === "") return withCapability(field, "stock-delta-default", undefined);
  const entry: JsonObject = { capability: "stock-delta-default" };
  if (finite) entry.amount = amount;
  if (unit !== "") entry.unitSymbol = unit;
  return withCapability(field, "stock-delta-default", entry);
}
