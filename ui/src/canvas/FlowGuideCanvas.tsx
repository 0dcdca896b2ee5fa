// The FlowGuide canvas component: the graph, and over it the in-place editors, the "New Field"
// buttons and the zoom toolbar. Every text is rendered as text.
import { useCallback, useLayoutEffect, useReducer, useRef, useState } from "react";
import { flushSync } from "react-dom";
import type { Node } from "@antv/x6";
import { CanvasController } from "./canvas-controller.ts";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import { boxOf, dataOf, findForm, formIdOf, isPublishOrUnpublishNode } from "./cells.ts";
import { editorReducer, editorSubjectIn, fieldNameIn, formTitleIn, NO_EDITOR, type OpenEditor } from "./editors/editor-state.ts";
import { LabelEditor } from "./editors/LabelEditor.tsx";
import { NewFieldButtons, type NewFieldButtonsHandle } from "./editors/NewFieldButtons.tsx";
import { holdRoleChip, releaseRoleChip } from "./editors/role-chip-hold.ts";
import { RoleEditor } from "./editors/RoleEditor.tsx";
import { roleMenuEntries } from "./editors/role-menu.ts";
import { TitleEditor } from "./editors/TitleEditor.tsx";
import { titleBand, zoomPercent } from "./geometry.ts";
import { roleName } from "./model.ts";
import { changeFormRole, renameField, renameForm, type Command } from "../model/commands.ts";
import { toWrapperRect } from "./overlay-geometry.ts";
import { FORM_WIDTH, MAX_ZOOM, MIN_ZOOM, ROLE_CHIP_MAX_WIDTH, ROLE_CHIP_SIZE, ROW_HEIGHT, ROW_WIDTH, TITLE_BAND_HEIGHT, ZOOM_STEP } from "./palette.ts";
import { fitToScreen, resetView, resetZoom, scrollFormIntoView, zoomBy } from "./view-motion.ts";
import "./canvas.css";

export type { FlowGuideCanvasProps } from "./canvas-props.ts";

export function FlowGuideCanvas(hostProps: FlowGuideCanvasProps) {
  // A hidden canvas takes up no label edit: its editor could not have the focus. It does once shown.
  const shown = hostProps.shown !== false;
  const props = shown ? hostProps : { ...hostProps, pendingFieldLabelEditId: null };
  const wrapRef = useRef<HTMLDivElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const ctl = useRef<CanvasController | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const buttons = useRef<NewFieldButtonsHandle>(null);
  const cancelScroll = useRef<() => void>(() => {});
  const [zoom, setZoom] = useState(140);
  const [editor, dispatch] = useReducer(editorReducer, NO_EDITOR);

  const refreshNewFieldButtons = () => {
    const c = ctl.current;
    buttons.current?.refresh(c?.editable() ? c.graph : null);
  };

  /** Closes the open editor without a commit; the chip of a role editor collapses unless told otherwise. */
  const closeEditor = useCallback((collapse = true) => {
    const c = ctl.current;
    if (c) releaseRoleChip(c.graph, collapse, c.selection.slots.role);
    dispatch({ type: "close" });
  }, []);

  // Rendered at once, so that the editor has the focus and its text selected before the next event.
  const open = (next: OpenEditor) => flushSync(() => dispatch({ type: "open", editor: next }));

  const openFormTitleEditor = (form: Node) => {
    const c = ctl.current;
    const formId = dataOf(form).logicalId;
    if (!c || !c.editable() || !formId) return;
    closeEditor();
    c.selectForm(formId);
    const rect = toWrapperRect(c.graph, titleBand(boxOf(form)), { width: FORM_WIDTH, height: TITLE_BAND_HEIGHT });
    const p = c.props();
    open({ kind: "title", formId, draft: formTitleIn(p.document, p.guideId, formId), rect });
  };

  const openFieldLabelEditor = (card: Node) => {
    const c = ctl.current;
    const fieldId = dataOf(card).fieldId;
    if (!c || !c.editable() || dataOf(card).kind !== "field" || !fieldId) return;
    closeEditor();
    if (c.selection.slots.field !== fieldId || c.selection.slots.form !== (formIdOf(card) ?? null)) c.selectField(fieldId);
    else c.applyStyles();
    const rect = toWrapperRect(c.graph, boxOf(card), { width: ROW_WIDTH, height: ROW_HEIGHT });
    const p = c.props();
    if (p.pendingFieldLabelEditId === fieldId) p.onPendingFieldLabelEditHandled?.();
    open({ kind: "label", fieldId, draft: fieldNameIn(p.document, fieldId), rect });
  };

  const openRoleEditor = (chip: Node) => {
    const c = ctl.current;
    const { formId, role: chipRole } = dataOf(chip);
    if (!c || !c.editable() || !formId) return;
    const role = roleName(chipRole || "Starter");
    // A system role is the system's own on an ordinary form: its chip only selects it.
    if (role === "System" && !isPublishOrUnpublishNode(findForm(c.graph, formId))) return c.selectRole(chipRole || "Starter", formId);
    closeEditor();
    c.selectRole(role, formId);
    holdRoleChip(c.graph, formId, c.selection.slots.role);
    const rect = toWrapperRect(c.graph, boxOf(chip), { width: ROLE_CHIP_SIZE, height: ROLE_CHIP_SIZE });
    open({ kind: "role", formId, draft: role, rect: { ...rect, width: Math.max(rect.width, ROLE_CHIP_MAX_WIDTH) }, menuOpen: false });
  };

  /** Runs an editor's command; answers whether the document changed. */
  const commit = (command: Command): boolean => ctl.current?.execute(command, false) ?? false;

  const commitRole = (formId: string, text: string, collapse: boolean) => {
    const c = ctl.current;
    const changed = commit(changeFormRole(formId, text));
    // A selected role follows the edit of the chip that was pressed to select it.
    if (c && changed && c.selection.slots.role !== null) c.selectRole(roleName(text), formId);
    // A refused role leaves nothing to show under the pointer.
    closeEditor(changed ? collapse : true);
  };

  useLayoutEffect(() => {
    const wrap = wrapRef.current;
    const host = hostRef.current;
    if (!wrap || !host) return;
    // The graph is made once the page around it has been drawn, so that the window's first frame
    // does not wait for it; it starts from the newest props.
    let c: CanvasController | undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        c = startCanvas(host, wrap);
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      if (!c) return;
      cancelScroll.current();
      closeEditor();
      c.dispose();
      ctl.current = null;
    };
    // The graph is set up once per mount; later props reach it through update().
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  function startCanvas(host: HTMLElement, wrap: HTMLElement): CanvasController {
    const c = new CanvasController(host, wrap, propsRef.current);
    ctl.current = c;
    c.hooks = {
      onZoomChange: () => {
        setZoom(zoomPercent(c.graph.zoom()));
        refreshNewFieldButtons();
      },
      onRedrawn: refreshNewFieldButtons,
      onModeLeftEdit: () => {
        closeEditor();
        refreshNewFieldButtons();
      },
      openRoleEditor,
      openFieldLabelEditor,
      openFormTitleEditor,
      scrollFormIntoView: (formId) => {
        cancelScroll.current();
        cancelScroll.current = scrollFormIntoView(c.graph, host, formId);
      },
    };
    c.start();
    return c;
  }

  // Hidden, the canvas closes its editor and ends its motion; shown again, its view is a new
  // canvas's, before the selection is followed, so that a form the host selected meanwhile is
  // brought into that view.
  const wasShown = useRef(shown);
  useLayoutEffect(() => {
    const c = ctl.current;
    if (shown === wasShown.current) return;
    wasShown.current = shown;
    if (!c) return;
    if (shown) return resetView(c.graph);
    cancelScroll.current();
    closeEditor();
  }, [shown, closeEditor]);

  useLayoutEffect(() => {
    ctl.current?.update(props);
  });

  // Until the graph is made, the user sees nothing on it.
  const seenRef = props.seenRef;
  useLayoutEffect(() => {
    if (!seenRef) return;
    const seen = (formId: string | null, fieldId: string | null) => ctl.current?.shows(formId, fieldId) ?? false;
    seenRef.current = seen;
    return () => {
      if (seenRef.current === seen) seenRef.current = null;
    };
  }, [seenRef]);

  // An editor whose field or form the document no longer holds has nothing to store.
  const { document, guideId } = props;
  useLayoutEffect(() => {
    if (editor.kind !== "none" && !editorSubjectIn(editor, document, guideId)) closeEditor();
  }, [editor, document, guideId, closeEditor]);

  const monitor = props.mode === "monitor";
  const draft = (text: string) => dispatch({ type: "draft", text });
  const cancel = () => dispatch({ type: "close" });

  return (
    <div className="canvas-host-wrap" ref={wrapRef}>
      <div ref={hostRef} className={monitor ? "canvas-host canvas-host--monitor" : "canvas-host"} aria-label="FlowGuide canvas" />
      {editor.kind === "title" && (
        <TitleEditor
          key={editor.formId}
          editor={editor}
          onDraft={draft}
          onCommit={(text) => {
            closeEditor();
            commit(renameForm(editor.formId, text));
          }}
          onCancel={cancel}
        />
      )}
      {editor.kind === "label" && (
        <LabelEditor
          // One input per field: an editor opened for the next field must not keep this one's text.
          key={editor.fieldId}
          editor={editor}
          onDraft={draft}
          onCommit={(text) => {
            closeEditor();
            commit(renameField(editor.fieldId, text));
          }}
          onCancel={cancel}
        />
      )}
      {editor.kind === "role" && (
        <RoleEditor
          key={editor.formId}
          editor={editor}
          menu={roleMenuEntries(document, guideId, editor.formId)}
          onDraft={draft}
          onMenu={(menuOpen) => dispatch({ type: "menu", open: menuOpen })}
          onCommit={(text) => commitRole(editor.formId, text, true)}
          onChoose={(text) => commitRole(editor.formId, text, false)}
          onCancel={() => closeEditor(false)}
        />
      )}
      {!monitor && <NewFieldButtons ref={buttons} onCreate={(formId) => propsRef.current.onCreateFieldInForm?.(formId)} />}
      <div className="canvas-zoom-controls" role="toolbar" aria-label="Canvas zoom">
        <button
          type="button"
          className="canvas-zoom-controls__btn"
          aria-label="Zoom out"
          title="Zoom out"
          disabled={zoom <= MIN_ZOOM * 100}
          onClick={() => ctl.current && zoomBy(ctl.current.graph, -ZOOM_STEP)}
        >
          −
        </button>
        <button
          type="button"
          className="canvas-zoom-controls__label"
          aria-label={`Zoom ${zoom} percent. Click to reset`}
          title="Reset zoom"
          onClick={() => ctl.current && resetZoom(ctl.current.graph)}
        >
          {`${zoom}%`}
        </button>
        <button
          type="button"
          className="canvas-zoom-controls__btn"
          aria-label="Zoom in"
          title="Zoom in"
          disabled={zoom >= MAX_ZOOM * 100}
          onClick={() => ctl.current && zoomBy(ctl.current.graph, ZOOM_STEP)}
        >
          +
        </button>
        <button
          type="button"
          className="canvas-zoom-controls__fit"
          aria-label="Fit to screen"
          title="Fit to screen"
          onClick={() => ctl.current && fitToScreen(ctl.current.graph)}
        >
          Fit
        </button>
      </div>
    </div>
  );
}
