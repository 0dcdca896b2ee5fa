// The Test Runner's own rules: typed text into field patches, ticking choice paths within a box's
// bounds, the boxes a form shows, and the status and decision texts. Everything else is the session's.
import type {
  ActiveFormBoxOut,
  ApplyOut,
  DecisionOut,
  FieldPatchIn,
  FormSpecOut,
  Json,
  JsonObject,
  ViolationOut,
} from "../../bridge/records.ts";
import { findGuide, formBoxesOf } from "../../model/guide.ts";
import { objectsOf, textOf } from "../../model/json.ts";
import {
  activeBoxBounds,
  canPickAnotherPath,
  pathSelection,
  pathSelectionMessage,
  type ChoiceBounds,
} from "../../model/path-bounds.ts";
import { isPublishStep, isUnpublishStep } from "../../model/roles.ts";
import { quotedName } from "../../model/text.ts";

/** What a field's control holds: typed text, or an option chosen in a select (its value as received). */
export type RunnerInput = { typed: string } | { option: Json };
export type RunnerInputs = Map<string, RunnerInput>;
export type Picks = Record<string, string[]>;

function isJsonText(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

// Typed JSON goes to the back end as typed: re-serialising a parsed value would turn "2.0" into the
// integer 2, "1e400" into null and round long integers. Options go back as the value received.
export function patchFor(fieldId: string, input: RunnerInput): FieldPatchIn {
  if ("option" in input) return { fieldId, valueJson: JSON.stringify(input.option) };
  if (input.typed === "") return { fieldId, valueJson: null };
  return { fieldId, valueJson: isJsonText(input.typed) ? input.typed : JSON.stringify(input.typed) };
}

export function patchesFrom(inputs: RunnerInputs): FieldPatchIn[] {
  return Array.from(inputs, ([fieldId, input]) => patchFor(fieldId, input));
}

export function optionText(option: Json): string {
  return typeof option === "string" ? option : JSON.stringify(option);
}

export function inputText(input: RunnerInput | undefined): string {
  if (input === undefined) return "";
  return "option" in input ? optionText(input.option) : input.typed;
}

export interface RunnerBox extends Omit<ActiveFormBoxOut, "chooseMin" | "chooseMax" | "alwaysOutCount" | "outCount"> {
  bounds: ChoiceBounds | undefined;
}

export function boxesOf(form: FormSpecOut | null): RunnerBox[] {
  if (form === null) return [];
  if (form.activeBoxes.length > 0) return form.activeBoxes.map((box) => ({ ...box, bounds: activeBoxBounds(box) }));
  return [
    {
      id: "flat",
      label: form.collectLabel,
      role: null,
      publish: false,
      fields: form.fields,
      layout: form.layout,
      alwaysOptions: [],
      choiceOptions: [],
      canContinueWithoutChoice: true,
      decisions: form.decisions,
      bounds: undefined,
    },
  ];
}

export function togglePick(picks: Picks, box: RunnerBox, target: string): Picks {
  const ticked = picks[box.id] ?? [];
  if (ticked.includes(target)) return { ...picks, [box.id]: ticked.filter((t) => t !== target) };
  if (box.bounds && !canPickAnotherPath(box.bounds, ticked.length)) return picks;
  return { ...picks, [box.id]: [...ticked, target] };
}

export function canContinue(box: RunnerBox, ticked: number): boolean {
  if (box.bounds) return pathSelection(box.bounds, ticked).satisfied;
  return box.choiceOptions.length === 0 || box.canContinueWithoutChoice || ticked > 0;
}

/** The path-selection message a box shows under its paths, when its bounds ask for more or fewer. */
export function boxPathMessage(box: RunnerBox, ticked: number): string | undefined {
  if (!box.bounds || box.bounds.outCount < 2 || pathSelection(box.bounds, ticked).satisfied) return undefined;
  return pathSelectionMessage(box.bounds, ticked);
}

export function decisionCaption(decision: DecisionOut, boxCanContinue: boolean): string {
  const blocked = decision.enabled ? "" : " (blocked)";
  const pick = decision.advances && !boxCanContinue ? " (pick paths)" : "";
  return `${quotedName(decision.label)}${blocked}${pick}`;
}

export function decisionDisabled(decision: DecisionOut, boxCanContinue: boolean): boolean {
  return (!decision.enabled && decision.blocking.length > 0) || (decision.advances && !boxCanContinue);
}

export function decisionTooltip(decision: DecisionOut, pathMessage: string | undefined): string {
  const messages = decision.blocking.map((v) => v.message);
  if (decision.advances && pathMessage !== undefined) messages.push(pathMessage);
  return messages.join("; ");
}

export function startStatus(form: FormSpecOut): string {
  return form.runCompleted ? "run completed" : `guide: ${quotedName(form.flowGuideLabel ?? form.flowGuideId)}`;
}

export function applyStatus(result: ApplyOut): string {
  if (!result.applied) return `blocked (${result.blocking.length})`;
  const base = result.runCompleted
    ? "run completed"
    : result.triggerIntents.length > 0
      ? `applied · trigger ${result.triggerIntents.map((t) => t.mode).join(", ")}`
      : "applied";
  const waiting = Object.entries(result.formProgress).find(([, status]) => status === "waiting")?.[0];
  return waiting === undefined ? base : `${base} · waiting on ${waiting} (simulate clear below)`;
}

/**
 * Ids of the first guide's Publish steps, and of the steps that may be Unpublish boxes: its Unpublish
 * steps and the steps a choice edge leads to from a Publish step.
 */
export function systemStepIds(document: JsonObject): { publish: Set<string>; unpublish: Set<string> } {
  const guide = findGuide(document);
  const publish = new Set<string>();
  const unpublish = new Set<string>();
  if (!guide) return { publish, unpublish };
  for (const box of formBoxesOf(guide)) {
    const id = textOf(box.id);
    const kind = { label: box.label, role: box.role, publish: box.publish, unpublish: box.unpublish };
    if (id && isPublishStep(kind)) publish.add(id);
    else if (id && isUnpublishStep(kind)) unpublish.add(id);
  }
  for (const edge of objectsOf(guide.edges)) {
    const from = textOf(edge.from);
    const to = textOf(edge.to);
    if (edge.kind === "choice" && from && to && publish.has(from)) unpublish.add(to);
  }
  return { publish, unpublish };
}

export type BoxKind = "publish" | "unpublish" | "ordinary";

// Unpublish steps hold no fields, so a box with fields to fill (such as one a Publish step's choice
// leads back to) is always an ordinary one.
export function boxKind(box: RunnerBox, ids: { publish: Set<string>; unpublish: Set<string> }): BoxKind {
  if (box.publish || ids.publish.has(box.id) || isPublishStep({ label: box.label, role: box.role, publish: box.publish })) {
    return "publish";
  }
  if (box.fields.length > 0) return "ordinary";
  return ids.unpublish.has(box.id) || isUnpublishStep({ label: box.label, role: box.role }) ? "unpublish" : "ordinary";
}

export function violationLabel(violation: ViolationOut, form: FormSpecOut | null, document: JsonObject): string {
  const fromForm = form?.fields.find((f) => f.fieldId === violation.fieldId)?.label;
  if (fromForm) return fromForm;
  const fromDocument = objectsOf(document.fields).find((f) => f.fieldId === violation.fieldId)?.label;
  return typeof fromDocument === "string" && fromDocument !== "" ? fromDocument : "Field";
}
