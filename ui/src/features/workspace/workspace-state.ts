// The Definition workspace's state and every change to it. Answers of commands carry the generation
// they were started in: a document opened or made since then is another document, so such an answer
// may still report in the status line and refresh the Library, but never touches the document or the
// draft id.
import type { DefinitionPackLibraryEntry, DraftSummary, Json, JsonObject, PackageSummary } from "../../bridge/records.ts";
import type { EdgeKind } from "./canvas-slot.tsx";
import { findGuide } from "../../model/guide.ts";
import { deleteField, deleteForm } from "../../model/document-ops.ts";
import { pushSnapshot, type UndoSnapshot } from "./undo-stack.ts";
import { isObject } from "../../model/json.ts";

export type MainView = "canvas" | "runner" | "source";

export interface Selection {
  form: string | null;
  field: string | null;
  outBadge: string | null;
  inBadge: string | null;
  role: string | null;
}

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
}

export const NO_SELECTION: Selection = { form: null, field: null, outBadge: null, inBadge: null, role: null };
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

export type WorkspaceAction =
  | { type: "patch"; patch: Partial<WorkspaceState> }
  | { type: "select"; patch: Partial<Selection> }
  | { type: "document"; document: JsonObject }
  | { type: "opened"; document: JsonObject; draftId: string | null; formId: string | null; status: string }
  | { type: "draftSaved"; generation: number; draftId: string; status: string }
  | { type: "published"; generation: number; id: string; status: string }
  | { type: "laidOut"; generation: number; document: JsonObject; status: string }
  | { type: "deleteKey" }
  | { type: "undo" };

const SHOW_CANVAS = { mainView: "canvas", lastMainView: "canvas" } as const;

/** The Delete key's change, or null when it deletes nothing (so the key keeps its default). */
export function deleteSelection(state: WorkspaceState): WorkspaceState | null {
  if (state.mainView !== "canvas") return null;
  const { form, field } = state.selection;
  const snapshot = { document: state.document, form, field };
  if (field !== null) {
    const next = deleteField(state.document, field);
    if (next === state.document) return null;
    return { ...state, document: next, undo: pushSnapshot(state.undo, snapshot), selection: { ...state.selection, field: null } };
  }
  if (form === null) return null;
  const next = deleteForm(state.document, form, firstGuideId(state.document));
  if (next === state.document) return null;
  return { ...state, document: next, undo: pushSnapshot(state.undo, snapshot), selection: NO_SELECTION };
}

/** Restores the newest snapshot, or null when there is none. */
export function undoLast(state: WorkspaceState): WorkspaceState | null {
  const snapshot = state.undo[state.undo.length - 1];
  if (!snapshot) return null;
  return {
    ...state,
    document: snapshot.document,
    undo: state.undo.slice(0, -1),
    selection: { ...state.selection, form: snapshot.form, field: snapshot.field },
  };
}

// A selection of something clears the role; a role clears everything else; a badge clears the other.
function select(selection: Selection, patch: Partial<Selection>): Selection {
  const next = { ...selection, ...patch };
  if ((patch.form ?? patch.field ?? null) !== null) next.role = null;
  if (patch.outBadge != null) Object.assign(next, { inBadge: null, role: null });
  if (patch.inBadge != null) Object.assign(next, { outBadge: null, role: null });
  if (patch.role != null) Object.assign(next, { form: null, field: null, outBadge: null, inBadge: null });
  return next;
}

export function workspaceReducer(state: WorkspaceState, action: WorkspaceAction): WorkspaceState {
  switch (action.type) {
    case "patch":
      return { ...state, ...action.patch };
    case "select":
      return { ...state, selection: select(state.selection, action.patch) };
    case "document":
      return { ...state, document: action.document };
    case "opened":
      return {
        ...state,
        ...SHOW_CANVAS,
        document: action.document,
        draftId: action.draftId,
        selection: { ...NO_SELECTION, form: action.formId },
        pendingLabelField: null,
        undo: [],
        canvasEpoch: state.canvasEpoch + 1,
        generation: state.generation + 1,
        status: action.status,
      };
    case "draftSaved":
      return action.generation === state.generation
        ? { ...state, draftId: action.draftId, status: action.status }
        : { ...state, status: action.status };
    case "published": {
      const renamed = action.generation === state.generation && documentId(state.document) !== action.id;
      return renamed
        ? { ...state, document: { ...state.document, id: action.id }, status: action.status }
        : { ...state, status: action.status };
    }
    case "laidOut":
      return action.generation === state.generation
        ? { ...state, document: action.document, canvasEpoch: state.canvasEpoch + 1, status: action.status }
        : { ...state, status: action.status };
    case "deleteKey":
      return deleteSelection(state) ?? state;
    case "undo":
      return undoLast(state) ?? state;
  }
}
