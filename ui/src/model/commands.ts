// Every edit of a document is a named command, run by the one `execute`: a command gives the change
// its gesture means, and `execute` keeps the rules every outcome keeps (normal form, bounds in line
// with paths, field places) and tells the forms and fields whose drawing changed, by comparing the
// documents, so that whoever shows the document redraws those alone. A command that changes nothing
// gives the very same document and no ids.

import { commitFieldLabel, commitFormTitle } from "./labels.ts";
import { deleteForm } from "./document-ops.ts";
import { formsToRemove, holdsNothingOfTheUser } from "./empty-forms.ts";
import { guideEdgesAt } from "./flow-edges.ts";
import { findFormBox, findGuide, isFormBox, stepId, stepsOf, updateGuide } from "./guide.ts";
import { isObject, listOf, member, withKeys, type Json, type JsonObject } from "./json.ts";
import { drawnChanges, NOTHING_CHANGED, type Changed } from "./drawn-changes.ts";
import { keepRules, rebound } from "./edit-rules.ts";
import { fixSystemRoles, pruneRoles, setFormRole } from "./roles.ts";

export type { Changed } from "./drawn-changes.ts";
export { rebound } from "./edit-rules.ts";

export interface Outcome {
  readonly document: JsonObject;
  readonly changed: Changed;
  /**
   * From `execute`: what the rules kept changed of the drawing of the document the command made.
   * Whoever drew the command's change on their own shows that one, and brings these forms to
   * `document`.
   */
  readonly ruled?: Changed;
}

/**
 * A command run on `before` in the guide `guideId`, with its outcome: whoever shows `before` in normal
 * form can show the outcome's document by redrawing what it changed, since `execute` keeps a document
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

/** A command: the change it means, and the forms it knows it changed (where `execute` looks first). */
export interface Command {
  readonly name: string;
  run(document: JsonObject, guideId?: string): Outcome;
}

/** How an edit reaches the document: a commit of the canvas is what reading the canvas back would store. */
export type EditSource = "canvas" | "host";

/**
 * Runs `command` on `document` (in normal form) and keeps the rules of an outcome; a document it
 * leaves as it was comes back with no ids.
 */
export function execute(document: JsonObject, command: Command, guideId?: string, source: EditSource = "host"): Outcome {
  const made = command.run(document, guideId);
  if (made.document === document) return { document, changed: NOTHING_CHANGED };
  const kept = keepRules(document, made.document, guideId, source === "canvas");
  // A command that answers an outcome known already (kept by an earlier run) says what the rules changed then.
  const ruled = made.ruled ?? (kept.document === made.document ? NOTHING_CHANGED : drawnChanges(made.document, kept.document, guideId));
  return {
    document: kept.document,
    changed: { forms: union(made.changed.forms, kept.changed.forms), fields: union(made.changed.fields, kept.changed.fields) },
    ruled,
  };
}

const union = (a: readonly string[], b: readonly string[]): string[] => (a.length === 0 ? [...b] : [...new Set([...a, ...b])]);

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
          return settleRoles(pruneRoles(rebound(withKeys(guide, { edges: [...edges, edge] }), new Set([from, to]))), [from]);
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
      const settled = updateGuide(removed, guideId, (g) => settleRoles(pruneRoles(rebound(g, new Set(neighbours))), neighbours));
      const gone = throwaways(findGuide(settled, guideId)!, neighbours);
      return ofForms(removeAll(settled, gone, guideId), [formId, ...neighbours]);
    },
  };
}

/** An edit written as a change of the whole document: `execute` tells what it changed. */
export function changeOf(name: string, change: (document: JsonObject, guideId?: string) => JsonObject): Command {
  return { name, run: (document, guideId) => ({ document: change(document, guideId), changed: NOTHING_CHANGED }) };
}

/** Puts back a document held earlier: `execute` tells every form that differs from the one shown. */
export function restoreDocument(snapshot: JsonObject): Command {
  return changeOf("restoreDocument", () => snapshot);
}

function neighboursOf(guide: JsonObject, formId: string): string[] {
  const ids = new Set<string>();
  for (const edge of guideEdgesAt(guide, new Set([formId]))) {
    if (edge.from === formId && edge.to !== formId) ids.add(String(edge.to));
    if (edge.to === formId && edge.from !== formId) ids.add(String(edge.from));
  }
  return [...ids];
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
