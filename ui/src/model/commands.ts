// Every edit of a document is a named command: it takes the document and gives the next one with
// the ids of the forms and fields it changed, so that whoever shows the document redraws those
// alone. A command that changes nothing gives the very same document and no ids. Each writes what
// reading the canvas back would write, rule for rule, so either way leads to the same document.

import { commitFieldLabel, commitFormTitle } from "./labels.ts";
import { deleteForm } from "./document-ops.ts";
import { formsToRemove, holdsNothingOfTheUser } from "./empty-forms.ts";
import { edgesByEnd, guideEdgesAt } from "./flow-edges.ts";
import { pathBoundsOf } from "./flow-graph.ts";
import { boxMember, findFormBox, findGuide, isFormBox, stepId, stepsOf, updateGuide, withBoxMember } from "./guide.ts";
import { differingStretch, isObject, listOf, member, withKeys, type Json, type JsonObject } from "./json.ts";
import { fixSystemRoles, pruneRoles, setFormRole } from "./roles.ts";

export interface Changed {
  readonly forms: readonly string[];
  readonly fields: readonly string[];
}

export interface Outcome {
  readonly document: JsonObject;
  readonly changed: Changed;
}

/**
 * A command run on `before` in the guide `guideId`, with its outcome: whoever shows `before` in normal
 * form can show the outcome's document by redrawing what it changed, since a command keeps a document
 * in normal form, without reading either document to find that out.
 */
export interface Edit {
  readonly before: JsonObject;
  readonly guideId: string | undefined;
  readonly outcome: Outcome;
}

/** `command` run on `document`, as an edit. */
export function edit(document: JsonObject, command: Command, guideId?: string): Edit {
  return { before: document, guideId, outcome: execute(document, command, guideId) };
}

export interface Command {
  readonly name: string;
  run(document: JsonObject, guideId?: string): Outcome;
}

const NOTHING: Changed = { forms: [], fields: [] };

/** Runs `command` on `document`; a document it leaves as it was comes back with no ids. */
export function execute(document: JsonObject, command: Command, guideId?: string): Outcome {
  const outcome = command.run(document, guideId);
  return outcome.document === document ? { document, changed: NOTHING } : outcome;
}

/**
 * `command`, whose outcome on `document` (in the guide `guideId`) is known already: run there again,
 * it answers that outcome instead of working it out a second time.
 */
export function withKnownOutcome(command: Command, document: JsonObject, guideId: string | undefined, known: Outcome): Command {
  return { name: command.name, run: (d, g) => (d === document && g === guideId ? known : command.run(d, g)) };
}

export const ofForms = (document: JsonObject, forms: readonly string[]): Outcome => ({ document, changed: { forms, fields: [] } });

export const objectOr = (value: Json | undefined): JsonObject => (isObject(value) ? value : {});

export function moveForm(formId: string, x: number, y: number): Command {
  return {
    name: "moveForm",
    run: (document, guideId) =>
      ofForms(
        updateGuide(document, guideId, (guide) => {
          const layout = objectOr(member(guide, "layout"));
          const steps = objectOr(member(layout, "steps"));
          const at = member(steps, formId);
          if (!findFormBox(guide, formId) || (isObject(at) && at.x === x && at.y === y)) return guide;
          return withKeys(guide, { layout: withKeys(layout, { steps: withKeys(steps, { [formId]: { x, y } }) }) });
        }),
        [formId],
      ),
  };
}

export function renameForm(formId: string, text: string): Command {
  return { name: "renameForm", run: (document, guideId) => ofForms(commitFormTitle(document, guideId, formId, text), [formId]) };
}

export function renameField(fieldId: string, text: string): Command {
  return { name: "renameField", run: (document) => ({ document: commitFieldLabel(document, fieldId, text), changed: { forms: [], fields: [fieldId] } }) };
}

export function connectForms(from: string, to: string, kind: "always" | "choice", label?: string): Command {
  return {
    name: "connectForms",
    run: (document, guideId) =>
      ofForms(
        updateGuide(document, guideId, (guide) => {
          // Two forms are joined once; a form is joined to itself only by a choice.
          const edges = listOf(member(guide, "edges"));
          const taken = edges.some((edge) => isObject(edge) && edge.from === from && edge.to === to);
          if (!findFormBox(guide, from) || !findFormBox(guide, to) || taken || (from === to && kind !== "choice")) return guide;
          const edge: JsonObject = label === undefined ? { from, to, kind } : { from, to, kind, label };
          return settleRoles(pruneRoles(rebound(withKeys(guide, { edges: [...edges, edge] }), [from, to])), [from]);
        }),
        [from, to],
      ),
  };
}

export function removeForm(formId: string): Command {
  return {
    name: "removeForm",
    run: (document, guideId) => {
      const guide = findGuide(document, guideId);
      const removed = deleteForm(document, formId, guideId);
      if (!guide || removed === document) return ofForms(document, []);
      const neighbours = neighboursOf(guide, formId);
      const settled = updateGuide(removed, guideId, (g) => settleRoles(pruneRoles(rebound(g, neighbours)), neighbours));
      const gone = throwaways(findGuide(settled, guideId)!, neighbours);
      return ofForms(removeAll(settled, gone, guideId), [formId, ...neighbours]);
    },
  };
}

/** Puts back a document held earlier: every form that differs from the one shown is changed. */
export function restoreDocument(snapshot: JsonObject): Command {
  return { name: "restoreDocument", run: (document, guideId) => ({ document: snapshot, changed: changedBetween(document, snapshot, guideId) }) };
}

/**
 * The forms and fields that differ between two documents, found by identity: every edit copies only
 * what it changes, so an unchanged form is the very same value in both, and an unchanged list of
 * steps, edges, positions or fields the very same list.
 */
export function changedBetween(before: JsonObject, after: JsonObject, guideId?: string): Changed {
  if (before === after) return NOTHING;
  const a = findGuide(before, guideId);
  const b = findGuide(after, guideId);
  const forms = a === b ? [] : formsThatDiffer(a, b);
  const fieldsWere = member(before, "fields");
  const fieldsAre = member(after, "fields");
  if (fieldsWere === fieldsAre) return { forms, fields: [] };
  const fields = new Map(listOf(fieldsWere).filter(isObject).map((f) => [f.fieldId, f]));
  const changedFields = listOf(fieldsAre)
    .filter(isObject)
    .filter((f) => fields.get(f.fieldId) !== f)
    .map((f) => String(f.fieldId));
  return { forms, fields: changedFields };
}

// A FormBox counts as changed when the last FormBox of its id, or its position, is not the very same.
function formsThatDiffer(a: JsonObject | undefined, b: JsonObject | undefined): string[] {
  const forms = new Set<string>();
  const [stepsWere, stepsAre] = [a ? stepsOf(a) : [], b ? stepsOf(b) : []];
  if ((a && member(a, "steps")) !== (b && member(b, "steps"))) {
    const boxIds = (steps: readonly Json[]) => steps.filter(isFormBox).map((box) => stepId(box) ?? "");
    // Outside the stretch where the lists differ, every id has the same FormBoxes in both.
    const { was, is } = differingStretch(stepsWere, stepsAre);
    const ids = new Set([...boxIds(was), ...boxIds(is)]);
    const [before, after] = [lastBoxes(stepsWere, ids), lastBoxes(stepsAre, ids)];
    for (const id of ids) if (before.get(id) !== after.get(id)) forms.add(id);
  }
  const positionsOf = (guide: JsonObject | undefined) => objectOr(member(objectOr(guide && member(guide, "layout")), "steps"));
  const [at, to] = [positionsOf(a), positionsOf(b)];
  if (at !== to) {
    const moved = keysThatDiffer(at, to).filter((id) => !forms.has(id));
    if (moved.length > 0) for (const id of lastBoxes(stepsAre, new Set(moved)).keys()) forms.add(id);
  }
  if (a && b && member(a, "edges") !== member(b, "edges")) for (const id of edgeEndsThatDiffer(listOf(member(a, "edges")), listOf(member(b, "edges")))) forms.add(id);
  return [...forms].filter((id) => id !== "");
}

/** The keys whose values are not the very same in both records, read without a look-up per key. */
function keysThatDiffer(a: JsonObject, b: JsonObject): string[] {
  const keys = new Set<string>();
  for (const key in a) if (a[key] !== b[key]) keys.add(key);
  for (const key in b) if (a[key] !== b[key]) keys.add(key);
  // What the plain reads took from the objects' prototype is not theirs.
  return [...keys].filter((key) => member(a, key) !== member(b, key));
}

/** The last FormBox of each of the ids, found in one pass from the end. */
function lastBoxes(steps: readonly Json[], ids: ReadonlySet<string>): Map<string, Json> {
  const found = new Map<string, Json>();
  for (let i = steps.length - 1; i >= 0 && found.size < ids.size; i--) {
    const step = steps[i]!;
    const id = isFormBox(step) ? (stepId(step) ?? "") : undefined;
    if (id !== undefined && ids.has(id) && !found.has(id)) found.set(id, step);
  }
  return found;
}

// The ends of the edges of either list that the other does not hold, edges compared by what they say.
function edgeEndsThatDiffer(was: readonly Json[], is: readonly Json[]): string[] {
  const stretch = differingStretch(was, is);
  // An edit copies only the edges it changes: those in both stretches alike are kept, and only the
  // others are compared by what they say.
  const [inWas, inIs] = [new Set(stretch.was), new Set(stretch.is)];
  const gone = stretch.was.filter((edge): edge is JsonObject => isObject(edge) && !inIs.has(edge));
  const came = stretch.is.filter((edge): edge is JsonObject => isObject(edge) && !inWas.has(edge));
  return [...unsaid(gone, is), ...unsaid(came, was)].flatMap((edge) => [String(edge.from), String(edge.to)]);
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

function neighboursOf(guide: JsonObject, formId: string): string[] {
  const ids = new Set<string>();
  for (const edge of guideEdgesAt(guide, new Set([formId]))) {
    if (edge.from === formId && edge.to !== formId) ids.add(String(edge.to));
    if (edge.to === formId && edge.from !== formId) ids.add(String(edge.from));
  }
  return [...ids];
}

/** The bounds and amounts of the forms `ids` brought in line with the paths they now have. */
export function rebound(guide: JsonObject, ids: readonly string[]): JsonObject {
  const wanted = new Set(ids);
  // A gesture changes a form or two of a large guide: one pass finds them, and only their edges are read.
  const steps = stepsOf(guide);
  const places: number[] = [];
  steps.forEach((step, place) => {
    const id = isFormBox(step) ? stepId(step) : undefined;
    if (id !== undefined && wanted.has(id)) places.push(place);
  });
  const edges = guideEdgesAt(guide, wanted);
  const from = edgesByEnd(edges, "from");
  const to = edgesByEnd(edges, "to");
  let next: Json[] | undefined;
  for (const place of places) {
    const step = steps[place] as JsonObject;
    const id = stepId(step)!;
    let box = step;
    for (const [name, value] of Object.entries(pathBoundsOf(from.get(id) ?? [], to.get(id) ?? [], id, step))) {
      if (boxMember(box, name) !== value) box = withBoxMember(box, name, value);
    }
    if (box !== step) (next ??= steps.slice())[place] = box;
  }
  return next ? withKeys(guide, { steps: next }) : guide;
}

/**
 * The forms `ids`, whose paths may have changed, with a system role they may no longer have given to
 * a person, and the role list kept up, as normalising a guide does.
 */
export function settleRoles(guide: JsonObject, ids: readonly string[]): JsonObject {
  const fixed = fixSystemRoles(guide, ids);
  return fixed === guide ? guide : pruneRoles(fixed);
}

/** The document without the forms `ids`, its role list kept up. */
export function removeAll(document: JsonObject, ids: readonly string[], guideId: string | undefined): JsonObject {
  if (ids.length === 0) return document;
  return updateGuide(
    ids.reduce((d, id) => deleteForm(d, id, guideId), document),
    guideId,
    pruneRoles,
  );
}

/** Of the forms `ids`, those left holding nothing of the user's, which reading the canvas back drops. */
export function throwaways(guide: JsonObject, ids: readonly string[]): string[] {
  const candidates = new Set(ids);
  const boxes = stepsOf(guide).filter(isFormBox);
  // A form holding something of the user's stays whatever its edges: then they need no reading.
  const bare = (box: JsonObject) => candidates.has(stepId(box) ?? "") && holdsNothingOfTheUser(box, false);
  if (!boxes.some(bare)) return [];
  const connected = new Set(guideEdgesAt(guide, candidates).flatMap((edge) => [String(edge.from), String(edge.to)]));
  return formsToRemove(boxes, (box) => {
    const id = stepId(box);
    return id !== undefined && candidates.has(id) && holdsNothingOfTheUser(box, connected.has(id));
  }).map((box) => stepId(box)!);
}

/** A role typed for a form: the guide's roles follow it, and a system role where none is allowed changes nothing. */
export function changeFormRole(formId: string, text: string): Command {
  return { name: "changeFormRole", run: (document, guideId) => ofForms(updateGuide(document, guideId, (guide) => setFormRole(guide, formId, text)), [formId]) };
}
