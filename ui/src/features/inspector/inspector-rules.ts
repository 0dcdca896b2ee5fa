// The Inspector's own rules: which view the selection asks for, how count inputs are read, and the
// Separation of Duties pairs of a guide.
import { findFormBox, findGuide } from "../../model/guide.ts";
import { listOf, member, objectsOf, textOf, type Json, type JsonObject } from "../../model/json.ts";
import { isSystemRole, isUnpublishSystemRole } from "../../model/roles.ts";
import { trim } from "../../model/text.ts";

export interface InspectorSelection {
  form: string | null;
  outBadge: string | null;
  inBadge: string | null;
  role: string | null;
}

export type InspectorView =
  | { kind: "role"; role: string }
  | { kind: "outgoing"; formId: string }
  | { kind: "incoming"; formId: string }
  | { kind: "form"; formId: string }
  | { kind: "definition" };

export function chooseInspectorView(document: JsonObject, guideId: string | undefined, selection: InspectorSelection): InspectorView {
  const guide = findGuide(document, guideId);
  if (guide) {
    if (selection.role !== null) return { kind: "role", role: selection.role };
    if (selection.outBadge !== null && findFormBox(guide, selection.outBadge)) return { kind: "outgoing", formId: selection.outBadge };
    if (selection.inBadge !== null && findFormBox(guide, selection.inBadge)) return { kind: "incoming", formId: selection.inBadge };
    if (selection.form !== null && findFormBox(guide, selection.form)) return { kind: "form", formId: selection.form };
  }
  return { kind: "definition" };
}

// Bounds and amounts are whole numbers in the model, which refuses anything else; an emptied input
// reads as 0 and is then clamped like any other value.
export function parseCountInput(text: string): number | undefined {
  const value = Number(text);
  return Number.isInteger(value) ? value : undefined;
}

export interface RolePair {
  a: string;
  b: string;
}

export function candidateRoles(guide: JsonObject): string[] {
  return listOf(member(guide, "roles")).filter(
    (role): role is string => typeof role === "string" && trim(role) !== "" && !isSystemRole(role) && !isUnpublishSystemRole(role),
  );
}

export function storedPairs(guide: JsonObject): RolePair[] {
  return objectsOf(member(guide, "incompatibleRoles")).map((pair) => ({
    a: textOf(member(pair, "a")) ?? "",
    b: textOf(member(pair, "b")) ?? "",
  }));
}

export function normalisePair(pair: RolePair): RolePair {
  const a = trim(pair.a);
  const b = trim(pair.b);
  return a <= b ? { a, b } : { a: b, b: a };
}

const samePair = (x: RolePair, y: RolePair) => x.a === y.a && x.b === y.b;
const isDegenerate = (pair: RolePair) => trim(pair.a) === "" || trim(pair.b) === "" || trim(pair.a) === trim(pair.b);

/** The pairs after "Add", or the same list when the pair is already listed or there is no pair to add. */
export function addRolePair(pairs: RolePair[], candidates: string[]): RolePair[] {
  const first = candidates[0];
  const other = candidates.find((role) => role !== first) ?? candidates[1];
  if (first === undefined || other === undefined) return pairs;
  const pair = normalisePair({ a: first, b: other });
  return pairs.some((p) => samePair(normalisePair(p), pair)) ? pairs : [...pairs, pair];
}

export function changeRolePair(pairs: RolePair[], index: number, side: "a" | "b", role: string): RolePair[] {
  const changed = pairs.map((pair, i) => (i === index ? { ...pair, [side]: role } : pair));
  const edited = changed[index];
  if (edited === undefined || isDegenerate(edited)) return changed;
  const kept: RolePair[] = [];
  for (const pair of changed) {
    if (isDegenerate(pair)) {
      kept.push(pair);
      continue;
    }
    const normal = normalisePair(pair);
    if (!kept.some((k) => !isDegenerate(k) && samePair(k, normal))) kept.push(normal);
  }
  return kept;
}

export function pairsValue(pairs: RolePair[]): Json | undefined {
  return pairs.length > 0 ? pairs.map((p) => ({ a: p.a, b: p.b })) : undefined;
}

