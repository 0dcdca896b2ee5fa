import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { errorText, type CommandClient } from "../../bridge/command-client.ts";
import type { JsonObject } from "../../bridge/records.ts";
import { InspectorPanel } from "../inspector/index.ts";
import { LibraryPanel } from "../library/index.ts";
import { SourceView } from "../source/index.ts";
import { TestRunnerPanel } from "../test-runner/index.ts";
import { FlowGuideCanvas, type SelectionSeen } from "./canvas-slot.tsx";
import { documentToFlowGraph, flowGraphToDocument } from "../../model/flow-graph.ts";
import { newUuid } from "../../model/ids.ts";
import { normalizeFlowGuides } from "../../model/normalize.ts";
import { displayErrorText, rewriteTextKinds } from "../../model/text-kinds.ts";
import { createAutoLayout, type AutoLayout } from "../../model/auto-layout.ts";
import { applyPositions, writePositions, type LayoutStorage } from "../../model/layout-cache.ts";
import { isDeleteKey, isEditableTarget, isUndoKey } from "./keys.ts";
import { newUntitledDraft } from "./new-draft.ts";
import { requestLibrary, type LibraryPreload } from "./library-load.ts";
import { useCanvasAfterLibrary } from "./library-shown.ts";
import { KeptView } from "./kept-view.tsx";
import { Palette } from "./Palette.tsx";
import {
  draftExistsStatus,
  exportStatus,
  fieldProfileStatus,
  openedStatus,
  publishStatus,
  saveLocalStatus,
  unpublishStatus,
  validateStatus,
  type OpenSource,
} from "./status-texts.ts";
import { Toolbar } from "./Toolbar.tsx";
import {
  answer,
  deleteSelection,
  documentId,
  edited,
  EMPTY_LISTS,
  firstGuideForms,
  firstGuideId,
  initialState,
  undoLast,
  workspaceReducer,
  type WorkspaceLists,
  type WorkspaceState,
} from "./workspace-state.ts";
import { changeOf, type Command } from "../../model/commands.ts";
import type { SelectionSlot } from "../../model/selection.ts";
import { isObject, withKeys } from "../../model/json.ts";


// Only Auto layout uses its engine, so the engine's code is fetched by the first layout.
const loadLayoutEngine = () => import("./layout-engine.ts").then((engine) => engine.loadLayoutEngine());
// The window benchmark reads when a layout's answer reached the page.
const LAYOUT_ANSWERED_MARK = "auto-layout-answered";

function freshDraft(): { document: JsonObject; formId: string } {
  const formId = newUuid();
  return { document: newUntitledDraft(formId), formId };
}

// The page's local storage; a page that may not use it keeps no positions, as the cache ignores
// storage errors anyway.
function pageStorage(): LayoutStorage {
  try {
    return window.localStorage;
  } catch {
    return { getItem: () => null, setItem: () => undefined };
  }
}

export interface DefinitionWorkspaceProps {
  client: CommandClient;
  storage?: LayoutStorage;
  /** Kept but not shown (while Analytics is): it then takes no keys. */
  hidden?: boolean;
  /** The Auto layout engine; by default one of the workspace's own, started on its first use. */
  autoLayout?: AutoLayout;
  /** The Library's lists when the page asked for them before the workspace mounted. */
  library?: LibraryPreload;
}

export function DefinitionWorkspace({ client, storage = pageStorage(), hidden = false, ...props }: DefinitionWorkspaceProps) {
  const [autoLayout] = useState(() => props.autoLayout ?? createAutoLayout(loadLayoutEngine));
  const [state, dispatch] = useReducer(workspaceReducer, undefined, () => {
    const { document, formId } = freshDraft();
    return initialState(document, formId);
  });
  // Handlers of user events read the state of the render they were made in: discrete events always
  // see the latest one.
  const shown = useRef(!hidden);
  shown.current = !hidden;
  // A key acts only on a selection the user can see: the canvas says whether it shows it.
  const selectionSeen = useRef<SelectionSeen | null>(null);
  const openRequest = useRef(0);
  const libraryRequest = useRef(0);
  const [libraryFailed, setLibraryFailed] = useState(false);

  const status = (text: string) => dispatch({ type: "status", status: text });
  const showError = (reason: unknown) => status(displayErrorText(errorText(reason)));
  const setBusy = (busy: boolean) => dispatch({ type: "busy", busy });

  // The first load may be one the page started before this workspace existed.
  const loadLibrary = (requested: Promise<WorkspaceLists> = requestLibrary(client)) => {
    const request = ++libraryRequest.current;
    requested.then(
      (lists) => {
        if (request === libraryRequest.current) dispatch({ type: "listsLoaded", lists });
      },
      (reason: unknown) => {
        if (request !== libraryRequest.current) return;
        status(errorText(reason));
        setLibraryFailed(true);
      },
    );
  };

  const loadLibraryOnce = useRef(() => loadLibrary(props.library?.take()));
  useEffect(() => loadLibraryOnce.current(), []);

  const canvasWanted = useCanvasAfterLibrary(state.lists !== EMPTY_LISTS, libraryFailed);

  useEffect(() => {
    writePositions(storage, state.document, state.draftId ?? undefined);
  }, [storage, state.document, state.draftId]);

  // The text-kind rewrite that precedes every command that sends the document stays even when the
  // command fails.
  const documentToSend = (): JsonObject => {
    const { document } = state;
    const rewritten = rewriteTextKinds(document);
    if (rewritten !== document) dispatch({ type: "edit", command: changeOf("rewriteTextKinds", rewriteTextKinds) });
    return rewritten;
  };

  const open = (source: OpenSource, id: string) => {
    const request = ++openRequest.current;
    const load: Promise<{ document: unknown; draftId: string | null }> =
      source === "draft"
        ? client.loadDraft(id).then((draft) => ({ document: draft.document, draftId: draft.draftId }))
        : (source === "local" ? client.loadLocalPackage(id) : client.loadBuiltin(id)).then((document) => ({ document, draftId: null }));
    load.then(
      ({ document, draftId }) => {
        if (request !== openRequest.current) return;
        if (!isObject(document)) return showError(`${id} is not a definition document`);
        const normalized = rewriteTextKinds(normalizeFlowGuides(document));
        if ((source === "built-in" || source === "pack") && "shape" in normalized && !("fields" in normalized)) {
          return status(fieldProfileStatus(id));
        }
        const positioned = applyPositions(storage, normalized, draftId ?? undefined);
        const formId = firstGuideForms(positioned)[0]?.id;
        dispatch({
          type: "opened",
          document: positioned,
          draftId,
          formId: typeof formId === "string" ? formId : null,
          status: openedStatus(source, draftId ?? id),
        });
      },
      (reason: unknown) => {
        if (request === openRequest.current) showError(reason);
      },
    );
  };

  const newDraft = () => {
    openRequest.current += 1; // a document still loading would replace the new draft
    const { document, formId } = freshDraft();
    dispatch({ type: "opened", document, draftId: null, formId, status: "New draft" });
  };

  const saveDraft = () => {
    const { draftId, lists, generation } = state;
    const packageId = documentId(state.document);
    // Saving replaces every other draft of the package family, so a first save must not silently
    // drop a listed draft of the same package.
    if (draftId === null && lists.drafts.some((d) => d.packageId === packageId)) {
      return status(draftExistsStatus(packageId));
    }
    setBusy(true);
    const document = documentToSend();
    client
      .saveDraft(draftId, packageId, document)
      .then(
        (saved) => {
          dispatch(answer(generation, `Saved draft ${saved.draftId}`, () => ({ draftId: saved.draftId })));
          loadLibrary();
        },
        showError,
      )
      .finally(() => setBusy(false));
  };

  const validate = () => {
    client.validateDocument(documentToSend()).then((result) => status(validateStatus(result)), showError);
  };

  const publishWith = <T extends { id: string }>(send: (document: JsonObject) => Promise<T>, describe: (answer: T) => string) => {
    const { generation } = state;
    setBusy(true);
    send(documentToSend())
      .then(
        (published) => {
          // The answer names the version it took, which differs from the document's after a bump.
          const renamed = (s: WorkspaceState) =>
            documentId(s.document) === published.id ? {} : edited(s, changeOf("takePublishedId", (d) => withKeys(d, { id: published.id })));
          dispatch(answer(generation, describe(published), renamed));
          loadLibrary();
        },
        showError,
      )
      .finally(() => setBusy(false));
  };

  const unpublish = () => {
    setBusy(true);
    client
      .unpublishFromRegistry(documentId(state.document))
      .then((outcome) => status(unpublishStatus(outcome)), showError)
      .finally(() => setBusy(false));
  };

  const exportForOrvane = () => {
    client
      .pickFolder({ directory: true, multiple: false, title: "Export definitions for TARNIVO_DEFINITIONS_DIR" })
      .then((folder) => {
        if (typeof folder !== "string") return;
        return client.exportDefinitionsDir(folder).then((count) => status(exportStatus(count, folder)));
      })
      .catch((reason: unknown) => status(errorText(reason)));
  };

  const autoLayoutForms = () => {
    const { document, lists, selection } = state;
    const snapshot = { document, form: selection.form, field: selection.field, anew: true };
    dispatch({ type: "autoLayoutStarted", snapshot });
    const normalized = normalizeFlowGuides(document);
    const guideId = firstGuideId(normalized);
    const labels = new Map(lists.profiles.map((p) => [p.id, p.label ?? p.id]));
    Promise.resolve()
      .then(() => autoLayout(documentToFlowGraph(normalized, guideId, labels)))
      .then((graph) => {
        performance.mark(LAYOUT_ANSWERED_MARK);
        const laidOut = flowGraphToDocument(normalized, graph, guideId);
        dispatch({ type: "autoLayoutDone", snapshot, normalized, laidOut });
      }, showError)
      .finally(() => setBusy(false));
  };

  // Kept from render to render: the palette's chips are drawn again only when they change.
  const selectFormFromPalette = useCallback((formId: string) => dispatch({ type: "paletteFormSelected", formId }), []);
  const selectFieldFromPalette = useCallback((fieldId: string) => dispatch({ type: "paletteFieldSelected", fieldId }), []);
  const addField = (formId: string | null) => dispatch({ type: "fieldAdded", formId });

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!shown.current || isEditableTarget(event.target)) return;
      if (isUndoKey(event)) {
        if (undoLast(state) === null) return;
        event.preventDefault();
        dispatch({ type: "undo" });
      } else if (isDeleteKey(event)) {
        const { form, field } = state.selection;
        if (selectionSeen.current?.(form, field) === false || deleteSelection(state) === null) return;
        event.preventDefault();
        dispatch({ type: "deleteKey" });
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [state]);

  const { document, selection, lists, mainView } = state;
  const guideId = firstGuideId(document);
  const runEdit = (command: Command) => dispatch({ type: "edit", command });
  // The canvas hands on the documents its own commands made (through the same door) and the ones it
  // normalised or positioned before drawing.
  const takeCanvasDocument = (next: JsonObject) => runEdit(changeOf("canvas", () => next));
  const select = (slot: SelectionSlot) => (value: string | null) => dispatch({ type: "selectionChanged", change: { slot, value } });

  const canvasShown = mainView === "canvas";
  const mainArea = (
    <>
      <KeptView shown={canvasShown}>
        <FlowGuideCanvas
          key={`${documentId(document)}\u0000${state.canvasEpoch}`}
          scriptWanted={canvasWanted}
          shown={canvasShown}
          document={document}
          guideId={guideId}
          edgeKind={state.edgeKind}
          selectedFormId={selection.form}
          onSelectedFormChange={select("form")}
          selectedFieldId={selection.field}
          onSelectedFieldChange={select("field")}
          selectedOutgoingBadgeFormId={selection.outBadge}
          onSelectedOutgoingBadgeChange={select("outBadge")}
          selectedIncomingBadgeFormId={selection.inBadge}
          onSelectedIncomingBadgeChange={select("inBadge")}
          selectedRole={selection.role}
          onSelectedRoleChange={select("role")}
          onSelectionChanges={(changes) => dispatch({ type: "selectionReported", changes })}
          formFocusKey={state.formFocusKey}
          onChange={takeCanvasDocument}
          edit={state.edit}
          profiles={lists.profiles}
          onCreateFieldInForm={(formId) => addField(formId)}
          pendingFieldLabelEditId={state.pendingLabelField}
          onPendingFieldLabelEditHandled={() => dispatch({ type: "pendingLabelHandled" })}
          seenRef={selectionSeen}
        />
      </KeptView>
      {mainView === "source" && <SourceView client={client} document={document} />}
      {mainView === "runner" && <TestRunnerPanel client={client} document={document} />}
    </>
  );

  return (
    <div className="definition-workspace" hidden={hidden}>
      <LibraryPanel
        lists={lists}
        activeId={state.draftId ?? documentId(document)}
        onNewDraft={newDraft}
        onOpenDraft={(id) => open("draft", id)}
        onOpenPackProcess={(id) => open("pack", id)}
        onOpenLocal={(id) => open("local", id)}
        onOpenBuiltin={(id) => open("built-in", id)}
      />
      <div className="definition-center">
        <Toolbar
          busy={state.busy}
          edgeKind={state.edgeKind}
          mainView={mainView}
          onSaveDraft={saveDraft}
          onValidate={validate}
          onPublish={() => publishWith(client.publishToRegistry, publishStatus)}
          onUnpublish={unpublish}
          onSaveLocal={() => publishWith(client.publishLocal, saveLocalStatus)}
          onExport={exportForOrvane}
          onEdgeKind={(edgeKind) => dispatch({ type: "edgeKindChosen", edgeKind })}
          onMainView={(view) => dispatch({ type: "mainViewChosen", view })}
          onAutoLayout={autoLayoutForms}
        />
        {state.status !== null && <div className="status-line">{state.status}</div>}
        <Palette
          // Another document gets a palette of its own: at its top, its first chips drawn.
          key={state.generation}
          document={document}
          selectedFormId={selection.form}
          selectedFieldId={selection.field}
          onSelectForm={selectFormFromPalette}
          onSelectField={selectFieldFromPalette}
        />
        {mainArea}
      </div>
      <InspectorPanel
        client={client}
        document={document}
        guideId={guideId}
        onEdit={runEdit}
        onAddField={() => addField(null)}
        onAddPublishForm={() => dispatch({ type: "systemFormAdded", form: "publish" })}
        onAddUnpublishForm={() => dispatch({ type: "systemFormAdded", form: "unpublish" })}
        profiles={lists.profiles}
        selectedFormId={selection.form}
        selectedFieldId={selection.field}
        selectedOutgoingBadgeFormId={selection.outBadge}
        selectedIncomingBadgeFormId={selection.inBadge}
        selectedRole={selection.role}
        onSelectedFieldChange={select("field")}
        onSelectForm={selectFormFromPalette}
      />
    </div>
  );
}
