// Stock fields of a process: which way each moves stock, the "Stock changes" summary and the pairing
// of one outgoing with one incoming field.

import { fieldDefs, fieldIdOf } from "./fields.ts";
import { formBoxesOf, guidesOf, stepId } from "./guide.ts";
import { isObject, listOf, member, textOf, textsOf, withKeys, type JsonObject } from "./json.ts";
import { trim } from "./text.ts";

export type StockSense = "out" | "in";

export interface StockEntry {
  fieldId: string;
  label: string;
  sense: StockSense;
  formLabels: string[];
  balancesWithLabel?: string;
}

export type StockStatus = "empty" | "stands_alone" | "doesnt_balance" | "balances";

export interface StockAnalysis {
  goingOut: StockEntry[];
  comingIn: StockEntry[];
  status: StockStatus;
  statusText: string;
}

const OUT_SENSES = ["decrease", "outbound", "debit", "consume"];
const IN_SENSES = ["increase", "inbound", "credit", "produce"];

const usesOf = (field: JsonObject) => textOf(member(field, "uses")) ?? "";

export function fieldCapabilities(field: JsonObject, name: string): JsonObject[] {
  return listOf(member(field, "capabilities")).filter(
    (entry): entry is JsonObject => isObject(entry) && member(entry, "capability") === name,
  );
}

export function stockSense(field: JsonObject): StockSense | undefined {
  const uses = usesOf(field);
  if (uses.includes("stock-decrease") || uses.includes("inventory-decrease")) return "out";
  if (uses.includes("stock-increase") || uses.includes("inventory-increase")) return "in";
  for (const capability of fieldCapabilities(field, "inventory-delta")) {
    const sense = member(capability, "quantitySense");
    if (typeof sense !== "string") continue;
    if (OUT_SENSES.includes(sense)) return "out";
    if (IN_SENSES.includes(sense)) return "in";
  }
  return undefined;
}

export function isStockField(field: JsonObject): boolean {
  const uses = usesOf(field);
  const named = ["stock-decrease", "stock-increase", "inventory-decrease", "inventory-increase"];
  return named.some((name) => uses.includes(name)) || fieldCapabilities(field, "inventory-delta").length > 0;
}

export function hasStockFields(document: JsonObject): boolean {
  return fieldDefs(document).some(isStockField);
}

export function isVersionedStockField(field: JsonObject): boolean {
  const uses = usesOf(field);
  if (/@(?:varirev\/)?stock-(?:increase|decrease)@[0-9]+\./.test(uses)) return !uses.includes("@0.1.0");
  return uses.includes("stock-increase@0.2") || uses.includes("stock-decrease@0.2");
}

export function balancingPartner(field: JsonObject): string | undefined {
  for (const rule of listOf(member(field, "rules"))) {
    if (!isObject(rule) || member(rule, "rule") !== "balances-with") continue;
    const partner = trim(textOf(member(rule, "field")) ?? "");
    if (partner !== "") return partner;
  }
  return undefined;
}

const labelOrId = (field: JsonObject) => trim(textOf(member(field, "label")) ?? "") || (fieldIdOf(field) ?? "");

function formLabelsOf(document: JsonObject, fieldId: string): string[] {
  const labels: string[] = [];
  for (const guide of guidesOf(document)) {
    if (!isObject(guide)) continue;
    for (const box of formBoxesOf(guide)) {
      if (!textsOf(member(box, "fields")).includes(fieldId)) continue;
      const label = trim(textOf(member(box, "label")) ?? "") || stepId(box) || "Form";
      if (!labels.includes(label)) labels.push(label);
    }
  }
  return labels;
}

export function analyzeStockChanges(document: JsonObject): StockAnalysis {
  const fields = fieldDefs(document);
  const entries: StockEntry[] = [];
  for (const field of fields) {
    const sense = stockSense(field);
    const fieldId = fieldIdOf(field);
    if (sense === undefined || fieldId === undefined) continue;
    const partnerId = balancingPartner(field);
    const partner = partnerId === undefined ? undefined : fields.find((f) => fieldIdOf(f) === partnerId);
    entries.push({
      fieldId,
      label: labelOrId(field),
      sense,
      formLabels: formLabelsOf(document, fieldId),
      ...(partner ? { balancesWithLabel: labelOrId(partner) } : {}),
    });
  }
  const goingOut = entries.filter((e) => e.sense === "out");
  const comingIn = entries.filter((e) => e.sense === "in");
  const result = (status: StockStatus, statusText: string): StockAnalysis => ({ goingOut, comingIn, status, statusText });
  if (entries.length === 0) return result("empty", "No stock changes on this process yet.");
  const alone = entries.filter((e) => e.balancesWithLabel === undefined);
  if (alone.length === entries.length) {
    return result(
      "stands_alone",
      "Stands alone — opening balance or adjustment. Each stock change applies on Continue with no Reserved claim.",
    );
  }
  if (alone.length > 0 || goingOut.length === 0 || comingIn.length === 0) {
    const names = alone.length > 0 ? alone.map((e) => e.label).join(", ") : "a stock change";
    return result("doesnt_balance", `Doesn’t balance yet — ${names} needs a counterpart (stock going out ↔ coming in).`);
  }
  const pairs = goingOut.map((e) => `${e.label} ↔ ${e.balancesWithLabel}`).join("; ");
  return result("balances", `Balances — ${pairs}. Continues hold still-needed stock as claimed until each side is filled.`);
}

// The document with its one outgoing and one incoming stock field naming each other as partners, or
// undefined when there is no such pair or it is paired already.
export function pairStockChanges(document: JsonObject): JsonObject | undefined {
  const fields = fieldDefs(document);
  const out = fields.filter((f) => stockSense(f) === "out");
  const into = fields.filter((f) => stockSense(f) === "in");
  if (out.length !== 1 || into.length !== 1) return undefined;
  const [a, b] = [out[0] as JsonObject, into[0] as JsonObject];
  const [aId, bId] = [fieldIdOf(a), fieldIdOf(b)];
  if (aId === undefined || bId === undefined) return undefined;
  if (balancingPartner(a) === bId && balancingPartner(b) === aId) return undefined;
  const pair = (field: JsonObject, other: string) =>
    withKeys(field, {
      rules: [
        ...listOf(member(field, "rules")).filter((r) => !(isObject(r) && member(r, "rule") === "balances-with")),
        { rule: "balances-with", field: other, level: "invariant" },
      ],
    });
  return withKeys(document, {
    fields: listOf(member(document, "fields")).map((f) => (f === a ? pair(a, bId) : f === b ? pair(b, aId) : f)),
  });
}
