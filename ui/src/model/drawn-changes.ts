// Which forms an edit changed, told by comparing what the canvas draws of each form in the document
// before and after it: its box (title, role, rows), its place (stored, or the default place its step
// index gives), the edges at it (its badges count them), and the fields its rows show. Values are
// compared by what they say; parts both documents share are passed over at once, so an edit of a
// large guide costs what it changed, and a helper that copies an unchanged list changes nothing.
import { endOf } from "./flow-edges.ts";
import { fieldRowForms } from "./flow-graph.ts";
import { defaultFormPosition } from "./form-names.ts";
import { findGuide, isFormBox, stepId, stepsOf } from "./guide.ts";
import { differingStretch, hasOwn, isObject, listOf, member, sameJson, textsOf, type Json, type JsonObject } from "./json.ts";
import { refField } from "./known-values.ts";

export interface Changed {
  readonly forms: readonly string[];
  readonly fields: readonly string[];
}

export const NOTHING_CHANGED: Changed = { forms: [], fields: [] };

/** The forms whose drawing differs between the documents, and the fields whose definitions do. */
export function drawnChanges(before: JsonObject, after: JsonObject, guideId?: string): Changed {
  if (before === after) return NOTHING_CHANGED;
  const fields = fieldsThatDiffer(member(before, "fields"), member(after, "fields"));
  const [a, b] = [findGuide(before, guideId), findGuide(after, guideId)];
  const [was, is] = [a ? stepsOf(a) : [], b ? stepsOf(b) : []];
  const forms = new Set<string>();
  if (a !== b) {
    const [placesWere, placesAre] = [storedPlaces(a), storedPlaces(b)];
    if (was !== is) boxesThatDiffer(was, is, placesWere, placesAre, forms);
    if (placesWere !== placesAre) placesThatDiffer(was, is, placesWere, placesAre, forms);
    const [edgesWere, edgesAre] = [a && member(a, "edges"), b && member(b, "edges")];
    if (edgesWere !== edgesAre) for (const id of edgeEndsThatDiffer(listOf(edgesWere), listOf(edgesAre))) forms.add(id);
    if (was !== is) for (const id of formsSharingRows(before, after, guideId, was, is, forms)) forms.add(id);
  }
  if (b) for (const id of formsShowing(fields, b)) forms.add(id);
  forms.delete("");
  return { forms: [...forms], fields };
}

const storedPlaces = (guide: JsonObject | undefined): JsonObject => {
  const layout = guide && member(guide, "layout");
  const steps = isObject(layout) ? member(layout, "steps") : undefined;
  return isObject(steps) ? steps : EMPTY;
};
const EMPTY: JsonObject = {};

/** Where the canvas draws the step at `index` of a guide whose stored places are `places`. */
function drawnPlace(places: JsonObject, id: string, index: number): Json {
  return hasOwn(places, id) ? (places[id] as Json) : defaultFormPosition(index);
}

/**
 * The FormBoxes whose value or drawn place differs. Outside the stretch where the step lists differ
 * the steps are the very same, but they stand at other indices when the stretch changed the count:
 * those drawn at a default place have moved.
 */
function boxesThatDiffer(was: readonly Json[], is: readonly Json[], placesWere: JsonObject, placesAre: JsonObject, forms: Set<string>): void {
  const stretch = differingStretch(was, is);
  const ids = new Set<string>();
  for (const step of [...stretch.was, ...stretch.is]) if (isFormBox(step)) ids.add(stepId(step) ?? "");
  const [before, after] = [lastBoxes(was, ids), lastBoxes(is, ids)];
  for (const id of ids) {
    const [old, now] = [before.get(id), after.get(id)];
    if (!old || !now || !sameJson(old.box, now.box) || !sameJson(drawnPlace(placesWere, id, old.index), drawnPlace(placesAre, id, now.index))) forms.add(id);
  }
  const shift = is.length - was.length;
  if (shift === 0) return;
  for (let index = stretch.start + stretch.is.length; index < is.length; index++) {
    const step = is[index];
    const id = isFormBox(step) ? stepId(step) : undefined;
    if (id !== undefined && !hasOwn(placesAre, id)) forms.add(id);
  }
}

/**
 * The forms whose stored place changed and who are drawn elsewhere for it (a default place stored
 * counts as none); a place may name a step that is no form.
 */
function placesThatDiffer(was: readonly Json[], is: readonly Json[], placesWere: JsonObject, placesAre: JsonObject, forms: Set<string>): void {
  const ids = new Set(keysThatDiffer(placesWere, placesAre));
  const [before, after] = [lastBoxes(was, ids), lastBoxes(is, ids)];
  for (const id of ids) {
    const [old, now] = [before.get(id), after.get(id)];
    if ((old || now) && (!old || !now || !sameJson(drawnPlace(placesWere, id, old.index), drawnPlace(placesAre, id, now.index)))) forms.add(id);
  }
}

/** The last FormBox of each of the ids with its index, found in one pass from the end. */
function lastBoxes(steps: readonly Json[], ids: ReadonlySet<string>): Map<string, { box: JsonObject; index: number }> {
  const found = new Map<string, { box: JsonObject; index: number }>();
  for (let i = steps.length - 1; i >= 0 && found.size < ids.size; i--) {
    const step = steps[i]!;
    const id = isFormBox(step) ? (stepId(step) ?? "") : undefined;
    if (id !== undefined && ids.has(id) && !found.has(id)) found.set(id, { box: step as JsonObject, index: i });
  }
  return found;
}

/** The keys whose values say something else in the two records (one missing in either counts). */
function keysThatDiffer(a: JsonObject, b: JsonObject): string[] {
  const keys = new Set<string>();
  for (const key in a) if (a[key] !== b[key]) keys.add(key);
  for (const key in b) if (a[key] !== b[key]) keys.add(key);
  return [...keys].filter((key) => hasOwn(a, key) !== hasOwn(b, key) || !sameJson(member(a, key), member(b, key)));
}

/** The field ids whose definitions differ, those added or removed among them. */
function fieldsThatDiffer(was: Json | undefined, is: Json | undefined): string[] {
  if (was === is) return [];
  const byId = (list: Json | undefined) => new Map(listOf(list).flatMap((f) => (isObject(f) && typeof f.fieldId === "string" ? [[f.fieldId, f] as const] : [])));
  const [before, after] = [byId(was), byId(is)];
  const ids = new Set([...before.keys(), ...after.keys()]);
  return [...ids].filter((id) => !sameJson(before.get(id), after.get(id)));
}

/** The forms whose rows name one of the fields: as a row of its own, a known value or a prefill. */
function formsShowing(fields: readonly string[], guide: JsonObject): string[] {
  if (fields.length === 0) return [];
  const wanted = new Set(fields);
  const names = (box: JsonObject) =>
    textsOf(member(box, "fields")).some((id) => wanted.has(id)) ||
    listOf(member(box, "show")).some((ref) => wanted.has(refField(ref))) ||
    listOf(member(box, "prefill")).some((p) => isObject(p) && (wanted.has(String(member(p, "target"))) || wanted.has(refField(member(p, "from")))));
  return stepsOf(guide).flatMap((step) => (isFormBox(step) && names(step) ? [stepId(step) ?? ""] : []));
}

/**
 * A field's row stands in the first form that lists it, so when the changed forms list other fields
 * than before, every form listing one of those fields may draw other rows.
 */
function formsSharingRows(before: JsonObject, after: JsonObject, guideId: string | undefined, was: readonly Json[], is: readonly Json[], changed: ReadonlySet<string>): string[] {
  if (changed.size === 0) return [];
  const listed = (steps: readonly Json[]) => new Map([...lastBoxes(steps, changed)].map(([id, { box }]) => [id, new Set(textsOf(member(box, "fields")))]));
  const [then, now] = [listed(was), listed(is)];
  const moved = new Set<string>();
  for (const id of changed) {
    const [a, b] = [then.get(id) ?? new Set<string>(), now.get(id) ?? new Set<string>()];
    for (const f of a) if (!b.has(f)) moved.add(f);
    for (const f of b) if (!a.has(f)) moved.add(f);
  }
  if (moved.size === 0) return [];
  const holders = (document: JsonObject) => [...fieldRowForms(document, guideId, moved).byField.values()].flat();
  return [...holders(before), ...holders(after)];
}

/** The ends of the edges of either list that the other does not hold, edges compared by what they say. */
function edgeEndsThatDiffer(was: readonly Json[], is: readonly Json[]): string[] {
  const stretch = differingStretch(was, is);
  const [inWas, inIs] = [new Set(stretch.was), new Set(stretch.is)];
  const gone = stretch.was.filter((edge): edge is JsonObject => isObject(edge) && !inIs.has(edge));
  const came = stretch.is.filter((edge): edge is JsonObject => isObject(edge) && !inWas.has(edge));
  return [...unsaid(gone, is), ...unsaid(came, was)].flatMap((edge) => [endOf(edge, "from") ?? "", endOf(edge, "to") ?? ""]);
}

const edgeKey = (edge: JsonObject) => JSON.stringify([edge.from, edge.to, edge.kind, edge.label]);

/**
 * The edges no edge of `others` says the same as. Only others from the same forms can, and only those
 * are written out (an end that is an object or a list is matched by what it says, so it takes them all).
 */
function unsaid(edges: readonly JsonObject[], others: readonly Json[]): JsonObject[] {
  if (edges.length === 0) return [];
  const sources = new Set(edges.map((edge) => edge.from));
  const byValue = edges.every((edge) => typeof edge.from !== "object" || edge.from === null);
  const said = new Set(others.filter((edge) => isObject(edge) && (!byValue || sources.has(edge.from))).map((edge) => edgeKey(edge as JsonObject)));
  return edges.filter((edge) => !said.has(edgeKey(edge)));
}
