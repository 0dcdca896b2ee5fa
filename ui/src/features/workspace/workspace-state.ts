// The Definition workspace's state and every change to it: each gesture is one action, handled here
// whole, and every change of the open document is a command run through the one door (`edited`).
// Answers of commands carry the generation they were started in: a document opened or made since
// then is another document, so such an answer may still report in the status line and refresh the
// Library, but never touches the document or the draft id.
import type { DefinitionPackLibraryEntry, DraftSummary, Json, JsonObject, PackageSummary } from "../../bridge/records.ts";
import type { EdgeKind } from "./canvas-slot.tsx";
import { findGuide } from "../../model/guide.ts";
import { addPublishStep, deleteField, ensureUnpublishPartner } from "../../model/document-ops.ts";
import { changeOf, edit, removeForm, restoreDocument, type Command, type Edit } from "../../model/commands.ts";
import { pushSnapshot, type UndoSnapshot } from "./undo-stack.ts";
import { isObject, sameJsonText } from "../../model/json.ts";
import { applySelectionChange, applySelectionChanges, NO_SELECTION, selectFormChanges, type Selection, type SelectionChange } from "../../model/selection.ts";
import { addFieldToDocument, placeFieldInForm } from "./field-placement.ts";
import { defaultFieldProfile } from "./new-draft.ts";

export type MainView = "canvas" | "runner" | "source";

export type { Selection } from "../../model/selection.ts";
export { NO_SELECTION } from "../../model/selection.ts";

export interface WorkspaceLists {
  builtins: PackageSummary[];
  packs: DefinitionPackLibraryEntry[];
  locals: PackageSummary[];
  drafts: DraftSummary[];
  profiles: PackageSummary[];
}

export interface WorkspaceState {
  document: JsonObject;
  draftId: string | null;
  lists: WorkspaceLists;
  edgeKind: EdgeKind;
  mainView: MainView;
  lastMainView: "canvas" | "runner";
  status: string | null;
  busy: boolean;
  canvasEpoch: number;
  selection: Selection;
  pendingLabelField: string | null;
  formFocusKey: number;
  undo: UndoSnapshot[];
  generation: number;
  /** The last command run on the document, which the canvas redraws by what it changed. */
  edit?: Edit;
}

/** The state with `command` run on its document; the very state when it changes nothing. */
export function edited(state: WorkspaceState, command: Command): WorkspaceState {
  const made = edit(state.document, command, firstGuideId(state.document));
  return made.outcome.document === state.document ? state : { ...state, document: made.outcome.document, edit: made };
}

export const EMPTY_LISTS: WorkspaceLists = { builtins: [], packs: [], locals: [], drafts: [], profiles: [] };


export function documentId(document: JsonObject): string {
  return typeof document.id === "string" ? document.id : "";
}

export function firstGuideId(document: JsonObject): string | undefined {
  const id = findGuide(document)?.id;
  return typeof id === "string" ? id : undefined;
}

/** The collect-fields steps with an id of the first guide, in step order. */
export function firstGuideForms(document: JsonObject): JsonObject[] {
  const steps = findGuide(document)?.steps;
  return (Array.isArray(steps) ? steps : []).filter(
    (s): s is JsonObject => isObject(s) && s.op === "collect-fields" && typeof s.id === "string" && s.id !== "",
  );
}

// Per guide, the first collect-fields step that lists each field decides whether a form holds it:
// the step's id, or null for a step without one.
function* holders(document: JsonObject): Generator<[fieldId: Json, formId: string | null]> {
  for (const guide of Array.isArray(document.flowGuides) ? document.flowGuides : []) {
    if (!isObject(guide) || !Array.isArray(guide.steps)) continue;
    const decided = new Set<Json>();
    for (const step of guide.steps) {
      if (!isObject(step) || step.op !== "collect-fields" || !Array.isArray(step.fields)) continue;
      for (const fieldId of step.fields) {
        if (decided.has(fieldId)) continue;
        decided.add(fieldId);
        yield [fieldId, typeof step.id === "string" ? step.id : null];
      }
    }
  }
}

/** The first form of any guide that holds the field. */
export function formHolding(document: JsonObject, fieldId: string): string | null {
  for (const [held, formId] of holders(document)) if (held === fieldId && formId !== null) return formId;
  return null;
}

/** The ids of the fields some form holds, for checking many fields at once. */
export function heldFieldIds(document: JsonObject): Set<string> {
  const held = new Set<string>();
  for (const [fieldId, formId] of holders(document)) if (typeof fieldId === "string" && formId !== null) held.add(fieldId);
  return held;
}

export function initialState(document: JsonObject, formId: string): WorkspaceState {
  return {
    document,
    draftId: null,
    lists: EMPTY_LISTS,
    edgeKind: "always",
    mainView: "canvas",
    lastMainView: "canvas",
    status: null,
    busy: false,
    canvasEpoch: 0,
    selection: { ...NO_SELECTION, form: formId },
    pendingLabelField: null,
    formFocusKey: 0,
    undo: [],
    generation: 0,
  };
}

/**
 * An answer to a command started in `generation`. Its status is always shown; its change applies
 * only while the same document is open, since a document opened or made since is another one.
 */
export interface CommandAnswer {
  type: "answered";
  generation: number;
  status: string;
  change?: (state: WorkspaceState) => Partial<WorkspaceState>;
}

export type WorkspaceAction =
  | { type: "status"; status: string }
  | { type: "busy"; busy: boolean }
  | { type: "listsLoaded"; lists: WorkspaceLists }
  | { type: "edgeKindChosen"; edgeKind: EdgeKind }
  | { type: "mainViewChosen"; view: MainView }
  | { type: "selectionChanged"; change: SelectionChange }
  | { type: "selectionReported"; changes: readonly SelectionChange[] }
  | { type: "paletteFormSelected"; formId: string }
  | { type: "paletteFieldSelected"; fieldId: string }
  | { type: "fieldAdded"; formId: string | null }
  | { type: "systemFormAdded"; form: "publish" | "unpublish" }
  | { type: "pendingLabelHandled" }
  | { type: "edit"; command: Command }
  | { type: "opened"; document: JsonObject; draftId: string | null; formId: string | null; status: string }
  | { type: "autoLayoutStarted"; snapshot: UndoSnapshot }
  | AutoLayoutAnswer
  | CommandAnswer
  | { type: "deleteKey" }
  | { type: "undo" };

/**
 * The lists come anew after every save, mostly saying the same; the field profiles stay the very list
 * they were while they say the same, since the canvas rewrites every field card for a new one.
 */
function keepingProfiles(shown: WorkspaceLists, next: WorkspaceLists): WorkspaceLists {
  return sameJsonText(shown.profiles, next.profiles) ? { ...next, profiles: shown.profiles } : next;
}

/** The answer action of a command started in `generation`. */
export const answer = (generation: number, status: string, change?: CommandAnswer["change"]): CommandAnswer => ({
  type: "answered",
  generation,
  status,
  change,
});

const SHOW_CANVAS = { mainView: "canvas", lastMainView: "canvas" } as const;

/**
 * A layout computed from `normalized`, the normalised copy of the document in `snapshot` (the undo
 * snapshot its start pushed).
 */
export interface AutoLayoutAnswer {
  type: "autoLayoutDone";
  snapshot: UndoSnapshot;
  normalized: JsonObject;
  laidOut: JsonObject;
}

// A layout belongs to the document it was computed from. It applies while that document is still
// the open one (or the normalised copy the canvas hands back for it) and its snapshot is still on
// the stack: an undo meanwhile took the layout back, and opening a document emptied the stack.
// Otherwise the user has moved on: the layout is dropped with its snapshot, and whatever they did
// meanwhile stays.
function autoLayoutAnswered(state: WorkspaceState, { snapshot, normalized, laidOut }: AutoLayoutAnswer): WorkspaceState {
  const current =
    state.undo.includes(snapshot) && (state.document === snapshot.document || sameJsonText(state.document, normalized));
  return current
    ? { ...edited(state, changeOf("autoLayout", () => laidOut)), canvasEpoch: state.canvasEpoch + 1, status: "Auto-laid out FormBoxes" }
    : { ...state, undo: state.undo.filter((kept) => kept !== snapshot) };
}

/** The Delete key's change, or null when it deletes nothing (so the key keeps its default). */
export function deleteSelection(state: WorkspaceState): WorkspaceState | null {
  if (state.mainView !== "canvas") return null;
  const { form, field } = state.selection;
  const snapshot = { document: state.document, form, field };
  if (field !== null) {
    const next = edited(state, changeOf("deleteField", (document) => deleteField(document, field)));
    if (next === state) return null;
    return { ...next, undo: pushSnapshot(state.undo, snapshot), selection: { ...state.selection, field: null } };
  }
  if (form === null) return null;
  const next = edited(state, removeForm(form));
  if (next === state) return null;
  return { ...next, undo: pushSnapshot(state.undo, snapshot), selection: NO_SELECTION };
}

/** Restores the newest snapshot, or null when there is none. */
export function undoLast(state: WorkspaceState): WorkspaceState | null {
  const snapshot = state.undo[state.undo.length - 1];
  if (!snapshot) return null;
  return {
    ...edited(state, restoreDocument(snapshot.document)),
    undo: state.undo.slice(0, -1),
    selection: { ...state.selection, form: snapshot.form, field: snapshot.field },
    canvasEpoch: snapshot.anew === true && snapshot.document !== state.document ? state.canvasEpoch + 1 : state.canvasEpoch,
  };
}

function chooseView(state: WorkspaceState, view: MainView): Partial<WorkspaceState> {
  if (view !== "source") return { mainView: view, lastMainView: view };
  return { mainView: state.mainView === "source" ? state.lastMainView : "source" };
}

/** The palette's field chip: select the form holding the field, else place it in the selected form. */
function selectFieldFromPalette(state: WorkspaceState, fieldId: string): WorkspaceState {
  const holder = formHolding(state.document, fieldId);
  if (holder !== null) {
    const selection = applySelectionChanges(state.selection, [{ slot: "form", value: holder }, { slot: "field", value: fieldId }]);
    return { ...state, ...SHOW_CANVAS, selection };
  }
  const placed = placeFieldInForm(state.document, fieldId, state.selection.form);
  const selection = { ...NO_SELECTION, form: placed.createdFormId ?? state.selection.form, field: fieldId };
  return { ...edited(state, changeOf("placeFieldInForm", () => placed.document)), ...SHOW_CANVAS, selection };
}

/** A new field in the given form (which becomes selected), else in the selected form. */
function addField(state: WorkspaceState, formId: string | null): WorkspaceState {
  const target = formId ?? state.selection.form;
  const added = addFieldToDocument(state.document, target, defaultFieldProfile(state.lists.profiles));
  const selection = applySelectionChanges(state.selection, [
    { slot: "form", value: added.createdFormId ?? target },
    { slot: "field", value: added.fieldId },
  ]);
  return { ...edited(state, changeOf("addField", () => added.document)), ...SHOW_CANVAS, selection, pendingLabelField: added.fieldId };
}

function addSystemForm(state: WorkspaceState, form: "publish" | "unpublish"): WorkspaceState {
  const add = form === "publish" ? addPublishStep : ensureUnpublishPartner;
  const result = add(state.document, firstGuideId(state.document));
  if (result.formId === "") return state;
  return { ...edited(state, changeOf(form === "publish" ? "addPublishStep" : "ensureUnpublishPartner", () => result.document)), ...SHOW_CANVAS, selection: { ...NO_SELECTION, form: result.formId } };
}

export function workspaceReducer(state: WorkspaceState, action: WorkspaceAction): WorkspaceState {
  switch (action.type) {
    case "status":
      return { ...state, status: action.status };
    case "busy":
      return { ...state, busy: action.busy };
    case "listsLoaded":
      return { ...state, lists: keepingProfiles(state.lists, action.lists) };
    case "edgeKindChosen":
      return { ...state, edgeKind: action.edgeKind };
    case "mainViewChosen":
      return { ...state, ...chooseView(state, action.view) };
    case "selectionChanged":
      return { ...state, selection: applySelectionChange(state.selection, action.change) };
    case "selectionReported":
      return { ...state, selection: applySelectionChanges(state.selection, action.changes) };
    case "paletteFormSelected":
      return {
        ...state,
        ...SHOW_CANVAS,
        selection: applySelectionChanges(state.selection, selectFormChanges(action.formId)),
        formFocusKey: state.formFocusKey + 1,
      };
    case "paletteFieldSelected":
      return selectFieldFromPalette(state, action.fieldId);
    case "fieldAdded":
      return addField(state, action.formId);
    case "systemFormAdded":
      return addSystemForm(state, action.form);
    case "pendingLabelHandled":
      return { ...state, pendingLabelField: null };
    case "edit":
      return edited(state, action.command);
    case "opened":
      return {
        ...state,
        ...SHOW_CANVAS,
        document: action.document,
        draftId: action.draftId,
        selection: { ...NO_SELECTION, form: action.formId },
        pendingLabelField: null,
        undo: [],
        // The last command was run on the document this one replaces.
        edit: undefined,
        canvasEpoch: state.canvasEpoch + 1,
        generation: state.generation + 1,
        status: action.status,
      };
    case "autoLayoutStarted":
      return { ...state, ...SHOW_CANVAS, busy: true, undo: pushSnapshot(state.undo, action.snapshot) };
    case "autoLayoutDone":
      return autoLayoutAnswered(state, action);
    case "answered":
      return action.generation === state.generation && action.change
        ? { ...state, ...action.change(state), status: action.status }
        : { ...state, status: action.status };
    case "deleteKey":
      return deleteSelection(state) ?? state;
    case "undo":
      return undoLast(state) ?? state;
  }
}
