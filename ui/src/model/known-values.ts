// Known values a FormBox shows ("show") or starts its fields with ("prefill"), and the order of a
// FormBox's rows, which mixes its editable fields with the values of its own process it only shows.

import { fieldLabel } from "./fields.ts";
import { formBoxesOf, stepId, updateFormBox, updateGuide } from "./guide.ts";
import { isObject, listOf, member, movedEntry, nonEmpty, textOf, textsOf, withKeys, type Json, type JsonObject } from "./json.ts";
import { isPublishBox, isUnpublishBox } from "./roles.ts";
import { trim } from "./text.ts";

export const SELF_PROCESS = "self";
export const PRECEDED_BY_PROCESS = "precededBy";
export const ANY_FLOW = "*";
export const CUSTOM_PUBLISHED = "__custom_published__";

export type Freshness = "live" | "copied";

export interface KnownRef {
  process: string;
  flow: string;
  field: string;
  path?: string;
  freshness: Freshness;
}

export interface FormRow {
  fieldId: string;
  mode: "edit" | "show";
  known?: JsonObject;
}

const trimmedOf = (value: unknown) => (typeof value === "string" ? trim(value) : "");

export function freshnessOf(ref: unknown): Freshness {
  return isObject(ref) && member(ref, "freshness") === "live" ? "live" : "copied";
}

export function refField(ref: unknown): string {
  return isObject(ref) ? trimmedOf(member(ref, "field")) : "";
}

export function isSelfRef(ref: unknown): boolean {
  if (!isObject(ref)) return false;
  const flow = trimmedOf(member(ref, "flow"));
  return trimmedOf(member(ref, "process")) === SELF_PROCESS && (flow === "" || flow === ANY_FLOW);
}

export function knownRefKey(ref: unknown): string {
  if (!isObject(ref)) return `\u0000${ANY_FLOW}\u0000\u0000\u0000copied`;
  const part = (key: string) => trimmedOf(member(ref, key));
  return `${part("process")}\u0000${part("flow") || ANY_FLOW}\u0000${part("field")}\u0000${part("path")}\u0000${freshnessOf(ref)}`;
}

export function cleanKnownRef(ref: unknown): KnownRef & JsonObject {
  const part = (key: string) => (isObject(ref) ? trimmedOf(member(ref, key)) : "");
  const path = part("path");
  const clean: KnownRef & JsonObject = {
    process: part("process") || SELF_PROCESS,
    flow: part("flow") || ANY_FLOW,
    field: part("field"),
    freshness: freshnessOf(ref),
  };
  if (path === "") return clean;
  return { process: clean.process, flow: clean.flow, field: clean.field, path, freshness: clean.freshness };
}

export function newKnownRef(): KnownRef {
  return { process: SELF_PROCESS, flow: ANY_FLOW, field: "", freshness: "copied" };
}

// The editor's process choice: another definition (typed by the user) or another process reads the
// field bag only; this process keeps its flow.
export function chooseKnownProcess(ref: KnownRef, choice: string): KnownRef {
  if (choice === CUSTOM_PUBLISHED) return { ...ref, process: "", flow: ANY_FLOW };
  if (choice !== SELF_PROCESS) return { ...ref, process: choice, flow: ANY_FLOW };
  return { ...ref, process: choice };
}

export function canAddKnownRef(ref: KnownRef): boolean {
  return trim(ref.field) !== "" && trim(ref.process) !== "";
}

interface RowSource {
  fields?: unknown;
  show?: unknown;
  layoutOrder?: unknown;
}

export function formRows(box: RowSource): FormRow[] {
  const fields = textsOf(box.fields);
  const showRows = new Map<string, JsonObject>();
  for (const ref of listOf(box.show)) {
    const field = refField(ref);
    if (!isSelfRef(ref) || field === "" || fields.includes(field) || showRows.has(field)) continue;
    showRows.set(field, ref as JsonObject);
  }
  const rowOf = (id: string): FormRow | undefined => {
    if (fields.includes(id)) return { fieldId: id, mode: "edit" };
    const known = showRows.get(id);
    return known ? { fieldId: id, mode: "show", known } : undefined;
  };
  const layoutOrder = textsOf(box.layoutOrder);
  const order = layoutOrder.length > 0 ? layoutOrder : [...showRows.keys(), ...fields];
  const rows: FormRow[] = [];
  const emitted = new Set<string>();
  const emit = (id: string) => {
    const row = emitted.has(id) ? undefined : rowOf(id);
    if (!row) return;
    emitted.add(id);
    rows.push(row);
  };
  order.forEach(emit);
  fields.forEach(emit);
  [...showRows.keys()].forEach(emit);
  return rows;
}

export function formRowOrder(fields: unknown, show: unknown, layoutOrder: unknown): string[] | undefined {
  return nonEmpty(formRows({ fields, show, layoutOrder }).map((row) => row.fieldId));
}

export function showRowLabel(ref: unknown, fieldLabelText?: string): string {
  const name = trimmedOf(fieldLabelText) || refField(ref) || "field";
  return `Show · ${name} (${freshnessOf(ref)})`;
}

export function prefillRowLabel(prefill: unknown, targetLabel?: string, sourceLabel?: string): string {
  const entry = isObject(prefill) ? prefill : {};
  const target = trimmedOf(targetLabel) || textOf(member(entry, "target")) || "field";
  const source = trimmedOf(sourceLabel) || refField(member(entry, "from")) || "value";
  return `Prefill · ${target} ← ${source}`;
}

export interface FormBoxOption {
  id: string;
  label: string;
}

export function formBoxOptions(guide: JsonObject): FormBoxOption[] {
  return formBoxesOf(guide).flatMap((box) => {
    const id = stepId(box);
    return id === undefined ? [] : [{ id, label: trimmedOf(member(box, "label")) || id }];
  });
}

export function knownRefLabel(ref: unknown, options: readonly FormBoxOption[], document: JsonObject): string {
  const entry = isObject(ref) ? ref : {};
  const process = textOf(member(entry, "process")) ?? "";
  const processText =
    process === SELF_PROCESS ? "This process" : process === PRECEDED_BY_PROCESS ? "Previous process" : process;
  const flow = trimmedOf(member(entry, "flow"));
  const flowText =
    flow === "" || flow === ANY_FLOW ? "Any / field bag" : (options.find((o) => o.id === flow)?.label ?? flow);
  const field = refField(entry);
  const fieldText = fieldLabel(document, field) ?? field;
  return `${processText} · ${flowText} · ${fieldText} (${freshnessOf(entry)})`;
}

export function triggeredDefinitionIds(guide: JsonObject): string[] {
  const ids: string[] = [];
  for (const box of formBoxesOf(guide)) {
    for (const trigger of listOf(member(box, "triggers"))) {
      const id = isObject(trigger) ? trimmedOf(member(trigger, "definitionId")) : "";
      if (id !== "" && !ids.includes(id)) ids.push(id);
    }
  }
  return ids;
}

function isOrdinaryBox(box: JsonObject): boolean {
  return !isPublishBox(box) && !isUnpublishBox(box);
}

function onOrdinaryBox(
  document: JsonObject,
  formId: string,
  guideId: string | undefined,
  change: (box: JsonObject) => JsonObject,
): JsonObject {
  return updateGuide(document, guideId, (guide) =>
    updateFormBox(guide, formId, (box) => (isOrdinaryBox(box) ? change(box) : box)),
  );
}

export function addShowRef(document: JsonObject, formId: string, ref: unknown, guideId?: string): JsonObject {
  const clean = cleanKnownRef(ref);
  if (clean.field === "") return document;
  return onOrdinaryBox(document, formId, guideId, (box) => {
    const fields = textsOf(member(box, "fields"));
    const show = listOf(member(box, "show"));
    const self = isSelfRef(clean);
    if (self && fields.includes(clean.field)) return box;
    if (show.some((entry) => knownRefKey(entry) === knownRefKey(clean))) return box;
    const nextShow = [...show, clean];
    const order = [...textsOf(member(box, "layoutOrder")), ...(self ? [clean.field] : [])];
    return withKeys(box, { show: nextShow, layoutOrder: formRowOrder(fields, nextShow, order) });
  });
}

export function removeShowRef(document: JsonObject, formId: string, index: number, guideId?: string): JsonObject {
  return onOrdinaryBox(document, formId, guideId, (box) => {
    const show = listOf(member(box, "show"));
    const removed = show[index];
    if (!Number.isInteger(index) || removed === undefined) return box;
    const rest = show.filter((_, i) => i !== index);
    const oldOrder = textsOf(member(box, "layoutOrder"));
    const order = isSelfRef(removed) ? oldOrder.filter((id) => id !== refField(removed)) : oldOrder;
    return withKeys(box, {
      show: nonEmpty(rest),
      layoutOrder: formRowOrder(member(box, "fields"), rest, order),
    });
  });
}

export function addPrefill(document: JsonObject, formId: string, prefill: unknown, guideId?: string): JsonObject {
  const entry = isObject(prefill) ? prefill : {};
  const target = trimmedOf(member(entry, "target"));
  const from = cleanKnownRef(member(entry, "from"));
  if (target === "" || from.field === "") return document;
  return onOrdinaryBox(document, formId, guideId, (box) => {
    if (!textsOf(member(box, "fields")).includes(target)) return box;
    const prefills = listOf(member(box, "prefill"));
    if (prefills.some((p) => isObject(p) && trimmedOf(member(p, "target")) === target)) return box;
    const added: JsonObject = { target, from };
    if (member(entry, "onlyIfEmpty") === false) added.onlyIfEmpty = false;
    return withKeys(box, { prefill: [...prefills, added] });
  });
}

export function removePrefill(document: JsonObject, formId: string, index: number, guideId?: string): JsonObject {
  return onOrdinaryBox(document, formId, guideId, (box) => {
    const prefills = listOf(member(box, "prefill"));
    if (!Number.isInteger(index) || index < 0 || index >= prefills.length) return box;
    return withKeys(box, { prefill: nonEmpty(prefills.filter((_, i) => i !== index)) });
  });
}

// Moves one row; "fields", "show" and "layoutOrder" follow the new order together.
export function moveFormRow(
  document: JsonObject,
  formId: string,
  fieldId: string,
  delta: number,
  guideId?: string,
): JsonObject {
  return onOrdinaryBox(document, formId, guideId, (box) => {
    const fields = textsOf(member(box, "fields"));
    const show = listOf(member(box, "show"));
    const order = formRowOrder(fields, show, member(box, "layoutOrder")) ?? [];
    const next = movedEntry(order, fieldId, delta);
    if (!next) return box;
    const selfRefs: Json[] = [];
    for (const id of next) {
      const first = show.find((ref) => isSelfRef(ref) && refField(ref) === id);
      if (first !== undefined) selfRefs.push(first);
    }
    const others = show.filter((ref) => !isSelfRef(ref));
    return withKeys(box, {
      fields: next.filter((id) => fields.includes(id)),
      show: nonEmpty([...selfRefs, ...others]),
      layoutOrder: next,
    });
  });
}
