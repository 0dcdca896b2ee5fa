import { useEffect, useReducer, useRef, useState } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import type { JsonObject } from "../../bridge/records.ts";
import { InspectorPanel } from "../inspector/index.ts";
import { LibraryPanel } from "../library/index.ts";
import { SourceView } from "../source/index.ts";
import { TestRunnerPanel } from "../test-runner/index.ts";
import { FlowGuideCanvas, type SelectionSeen } from "./canvas-slot.tsx";
import { createAutoLayout, type AutoLayout } from "../../model/auto-layout.ts";
import { writePositions, type LayoutStorage } from "../../model/layout-cache.ts";
import { freshDraft } from "./new-draft.ts";
import type { LibraryPreload } from "./library-load.ts";
import { KeptView } from "./kept-view.tsx";
import { Palette } from "./Palette.tsx";
import { Toolbar } from "./Toolbar.tsx";
import { documentId, firstGuideId, initialState, workspaceReducer } from "./workspace-state.ts";
import { reporting } from "./workspace-report.ts";
import { useAutoLayoutForms } from "./use-auto-layout.ts";
import { useLibrary } from "./use-library.ts";
import { useOpening } from "./use-opening.ts";
import { useSending } from "./use-sending.ts";
import { useWorkspaceKeys } from "./use-workspace-keys.ts";
import { changeOf, type Command } from "../../model/commands.ts";
import type { SelectionChange, SelectionSlot } from "../../model/selection.ts";
import { useSteadyHandlers } from "./steady-handlers.ts";

// Only Auto layout uses its engine, so the engine's code is fetched by the first layout.
const loadLayoutEngine = () => import("./layout-engine.ts").then((engine) => engine.loadLayoutEngine());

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
  // A key acts only on a selection the user can see: the canvas says whether it shows it.
  const selectionSeen = useRef<SelectionSeen | null>(null);
  const report = reporting(dispatch);
  const { loadLibrary, canvasWanted } = useLibrary(client, props.library, state.lists, dispatch, report);
  const { open, newDraft } = useOpening(client, storage, dispatch, report);
  const sending = useSending(client, state, dispatch, report, loadLibrary);
  const autoLayoutForms = useAutoLayoutForms(autoLayout, state, dispatch, report);
  useWorkspaceKeys(state, dispatch, !hidden, selectionSeen);

  useEffect(() => {
    writePositions(storage, state.document, state.draftId ?? undefined);
  }, [storage, state.document, state.draftId]);

  const { document, selection, lists, mainView } = state;
  const guideId = firstGuideId(document);
  const select = (slot: SelectionSlot, value: string | null) => dispatch({ type: "selectionChanged", change: { slot, value } });
  // Kept from render to render, so that the Library, the palette, the canvas and the Inspector are
  // drawn again only when what they show changes, not for each status line or busy mark.
  const on = useSteadyHandlers({
    paletteForm: (formId: string) => dispatch({ type: "paletteFormSelected", formId }),
    paletteField: (fieldId: string) => dispatch({ type: "paletteFieldSelected", fieldId }),
    addField: (formId: string | null) => dispatch({ type: "fieldAdded", formId }),
    addFieldAlone: () => dispatch({ type: "fieldAdded", formId: null }),
    addPublishForm: () => dispatch({ type: "systemFormAdded", form: "publish" }),
    addUnpublishForm: () => dispatch({ type: "systemFormAdded", form: "unpublish" }),
    edit: (command: Command) => dispatch({ type: "edit", command }),
    // The canvas hands on the documents its own commands made (through the same door) and the ones it
    // normalised or positioned before drawing.
    canvasDocument: (next: JsonObject) => dispatch({ type: "edit", command: changeOf("canvas", () => next) }),
    form: (value: string | null) => select("form", value),
    field: (value: string | null) => select("field", value),
    outBadge: (value: string | null) => select("outBadge", value),
    inBadge: (value: string | null) => select("inBadge", value),
    role: (value: string | null) => select("role", value),
    selectionReported: (changes: readonly SelectionChange[]) => dispatch({ type: "selectionReported", changes }),
    pendingLabelHandled: () => dispatch({ type: "pendingLabelHandled" }),
    newDraft,
    openDraft: (id: string) => open("draft", id),
    openPackProcess: (id: string) => open("pack", id),
    openLocal: (id: string) => open("local", id),
    openBuiltin: (id: string) => open("built-in", id),
  });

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
          onSelectedFormChange={on.form}
          selectedFieldId={selection.field}
          onSelectedFieldChange={on.field}
          selectedOutgoingBadgeFormId={selection.outBadge}
          onSelectedOutgoingBadgeChange={on.outBadge}
          selectedIncomingBadgeFormId={selection.inBadge}
          onSelectedIncomingBadgeChange={on.inBadge}
          selectedRole={selection.role}
          onSelectedRoleChange={on.role}
          onSelectionChanges={on.selectionReported}
          formFocusKey={state.formFocusKey}
          onChange={on.canvasDocument}
          edit={state.edit}
          profiles={lists.profiles}
          onCreateFieldInForm={on.addField}
          pendingFieldLabelEditId={state.pendingLabelField}
          onPendingFieldLabelEditHandled={on.pendingLabelHandled}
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
        onNewDraft={on.newDraft}
        onOpenDraft={on.openDraft}
        onOpenPackProcess={on.openPackProcess}
        onOpenLocal={on.openLocal}
        onOpenBuiltin={on.openBuiltin}
      />
      <div className="definition-center">
        <Toolbar
          busy={state.busy}
          edgeKind={state.edgeKind}
          mainView={mainView}
          onSaveDraft={sending.saveDraft}
          onValidate={sending.validate}
          onPublish={sending.publish}
          onUnpublish={sending.unpublish}
          onSaveLocal={sending.saveLocal}
          onExport={sending.exportForOrvane}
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
          onSelectForm={on.paletteForm}
          onSelectField={on.paletteField}
        />
        {mainArea}
      </div>
      <InspectorPanel
        client={client}
        document={document}
        guideId={guideId}
        onEdit={on.edit}
        onAddField={on.addFieldAlone}
        onAddPublishForm={on.addPublishForm}
        onAddUnpublishForm={on.addUnpublishForm}
        profiles={lists.profiles}
        selectedFormId={selection.form}
        selectedFieldId={selection.field}
        selectedOutgoingBadgeFormId={selection.outBadge}
        selectedIncomingBadgeFormId={selection.inBadge}
        selectedRole={selection.role}
        onSelectedFieldChange={on.field}
        onSelectForm={on.paletteForm}
      />
    </div>
  );
}
