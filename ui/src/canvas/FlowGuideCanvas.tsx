// The FlowGuide canvas component: the graph, and over it the in-place editors, the "New Field"
// buttons and the zoom toolbar. Every text is rendered as text.
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { flushSync } from "react-dom";
import type { Node } from "@antv/x6";
import { CanvasController } from "./canvas-controller.ts";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import { canvasState } from "./canvas-state.ts";
import { boxOf, childFieldCards, childKnownRows, dataOf, findDecoration, findForm, formIdOf, formNodes, isPublishOrUnpublishNode } from "./cells.ts";
import { commitFieldLabel, commitFormRole, commitFormTitle, roleMenuEntries } from "./editor-commits.ts";
import { newFieldButtonRect, titleBand, zoomPercent, type Rect } from "./geometry.ts";
import { findGuide, roleName, type JsonObject } from "./model.ts";
import { fieldById } from "../model/fields.ts";
import { findFormBox } from "../model/guide.ts";
import { rectStyle, sameRect, toWrapperRect } from "./overlay-geometry.ts";
import { FORM_WIDTH, MAX_ZOOM, MIN_ZOOM, ROLE_CHIP_MAX_WIDTH, ROLE_CHIP_SIZE, ROW_HEIGHT, ROW_WIDTH, TITLE_BAND_HEIGHT, ZOOM_STEP } from "./palette.ts";
import { styleRoleChip } from "./role-chips.ts";
import { fitToScreen, resetZoom, scrollFormIntoView, zoomBy } from "./view-motion.ts";
import "./canvas.css";

export type { FlowGuideCanvasProps } from "./canvas-props.ts";

interface TitleEditor {
  formId: string;
  draft: string;
  rect: Rect;
}
interface LabelEditor {
  fieldId: string;
  draft: string;
  rect: Rect;
}
interface RoleEditor {
  formId: string;
  draft: string;
  rect: Rect;
  menuOpen: boolean;
}
interface NewFieldEntry {
  formId: string;
  rect: Rect;
}

const LABEL_GUARD_MS = 200;

function findStep(props: FlowGuideCanvasProps, formId: string): JsonObject | undefined {
  const guide = findGuide(props.document, props.guideId);
  return guide && findFormBox(guide, formId);
}

const findField = (props: FlowGuideCanvasProps, fieldId: string) => fieldById(props.document, fieldId);

function stepLabel(props: FlowGuideCanvasProps, formId: string): string {
  const label = findStep(props, formId)?.label;
  return typeof label === "string" ? label : "";
}

function fieldLabel(props: FlowGuideCanvasProps, fieldId: string): string {
  const label = findField(props, fieldId)?.label;
  return typeof label === "string" ? label : "";
}

export function FlowGuideCanvas(props: FlowGuideCanvasProps) {
  const wrapRef = useRef<HTMLDivElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const ctl = useRef<CanvasController | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const [zoom, setZoom] = useState(140);
  const [newFields, setNewFields] = useState<NewFieldEntry[]>([]);
  const [title, setTitle] = useState<TitleEditor | null>(null);
  const [label, setLabel] = useState<LabelEditor | null>(null);
  const [role, setRole] = useState<RoleEditor | null>(null);
  const titleRef = useRef(title);
  titleRef.current = title;
  const labelRef = useRef(label);
  labelRef.current = label;
  const roleRef = useRef(role);
  roleRef.current = role;
  const labelGuard = useRef(false);
  const rolePressing = useRef(false);
  const titleInput = useRef<HTMLInputElement>(null);
  const labelInput = useRef<HTMLInputElement>(null);
  const roleInput = useRef<HTMLInputElement>(null);
  const roleBox = useRef<HTMLDivElement>(null);
  const cancelScroll = useRef<() => void>(() => {});

  // Recomputed after every gesture and redraw, but the rectangles change only with the forms,
  // their rows and titles, or the view.
  const buttonsShown = useRef<{ graph: unknown; at: string } | null>(null);
  const refreshNewFieldButtons = () => {
    const c = ctl.current;
    const wrap = wrapRef.current;
    if (!c || !wrap || !c.editable) {
      buttonsShown.current = null;
      return setNewFields((old) => (old.length === 0 ? old : []));
    }
    const { tx, ty } = c.graph.translate();
    const at = `${canvasState(c.graph).version}|${c.graph.zoom()}|${tx}|${ty}`;
    if (buttonsShown.current?.graph === c.graph && buttonsShown.current.at === at) return;
    buttonsShown.current = { graph: c.graph, at };
    const next: NewFieldEntry[] = [];
    for (const form of formNodes(c.graph)) {
      const formId = dataOf(form).logicalId;
      if (!formId || isPublishOrUnpublishNode(form) || childFieldCards(form).length > 0) continue;
      const box = newFieldButtonRect(boxOf(form), childKnownRows(form).length);
      next.push({ formId, rect: toWrapperRect(c.graph, wrap, box, { width: box.width, height: box.height }) });
    }
    setNewFields((old) =>
      old.length === next.length && old.every((o, i) => o.formId === next[i]!.formId && sameRect(o.rect, next[i]!.rect)) ? old : next,
    );
  };

  const closeRoleEditor = (collapse = true) => {
    const c = ctl.current;
    const open = roleRef.current;
    rolePressing.current = false;
    if (c) {
      const chips = canvasState(c.graph).roleChips;
      chips.editingFormId = undefined;
      if (open && collapse) chips.hovered.delete(open.formId);
      else if (open) chips.hovered.add(open.formId);
      const chip = open && findDecoration(c.graph, "role-chip", open.formId);
      if (chip) styleRoleChip(c.graph, chip, c.selection.slots.role);
    }
    roleRef.current = null;
    setRole(null);
  };

  const closeAll = () => {
    titleRef.current = null;
    labelRef.current = null;
    setTitle(null);
    setLabel(null);
    if (roleRef.current) closeRoleEditor();
  };

  const openFormTitleEditor = (form: Node) => {
    const c = ctl.current;
    const wrap = wrapRef.current;
    const formId = dataOf(form).logicalId;
    if (!c || !wrap || !c.editable || !formId) return;
    closeAll();
    c.selectForm(formId);
    const rect = toWrapperRect(c.graph, wrap, titleBand(boxOf(form)), { width: FORM_WIDTH, height: TITLE_BAND_HEIGHT });
    setTitle({ formId, draft: stepLabel(propsRef.current, formId), rect });
  };

  const openFieldLabelEditor = (card: Node) => {
    const c = ctl.current;
    const wrap = wrapRef.current;
    const fieldId = dataOf(card).fieldId;
    if (!c || !wrap || !c.editable || dataOf(card).kind !== "field" || !fieldId) return;
    closeAll();
    if (c.selection.slots.field !== fieldId || c.selection.slots.form !== (formIdOf(card) ?? null)) c.selectField(fieldId);
    else c.applyStyles();
    const rect = toWrapperRect(c.graph, wrap, boxOf(card), { width: ROW_WIDTH, height: ROW_HEIGHT });
    labelGuard.current = true;
    c.later(LABEL_GUARD_MS, () => (labelGuard.current = false));
    if (propsRef.current.pendingFieldLabelEditId === fieldId) propsRef.current.onPendingFieldLabelEditHandled?.();
    const editor = { fieldId, draft: fieldLabel(propsRef.current, fieldId), rect };
    labelRef.current = editor;
    // Rendered at once, so the focus and the selected text are there before the next event.
    flushSync(() => setLabel(editor));
    labelInput.current?.focus();
    labelInput.current?.select();
  };

  const openRoleEditor = (chip: Node) => {
    const c = ctl.current;
    const wrap = wrapRef.current;
    const { formId, role: chipRole } = dataOf(chip);
    if (!c || !wrap || !c.editable || !formId) return;
    const r = chipRole || "Starter";
    const form = findForm(c.graph, formId);
    if (roleName(r) === "System" && !isPublishOrUnpublishNode(form)) return c.selectRole(r, formId);
    closeAll();
    canvasState(c.graph).roleChips.editingFormId = formId;
    c.selectRole(roleName(r), formId);
    styleRoleChip(c.graph, chip, c.selection.slots.role);
    const rect = toWrapperRect(c.graph, wrap, boxOf(chip), { width: ROLE_CHIP_SIZE, height: ROLE_CHIP_SIZE });
    const editor = { formId, draft: roleName(r), rect: { ...rect, width: Math.max(rect.width, ROLE_CHIP_MAX_WIDTH) }, menuOpen: false };
    roleRef.current = editor;
    flushSync(() => setRole(editor));
    roleInput.current?.focus();
    roleInput.current?.select();
  };

  const commitTitle = (editor: TitleEditor) => {
    titleRef.current = null;
    setTitle(null);
    const p = propsRef.current;
    const next = commitFormTitle(p.document, p.guideId, editor.formId, editor.draft);
    if (next !== p.document) p.onChange(next);
  };

  const commitLabel = (editor: LabelEditor, text: string) => {
    labelRef.current = null;
    setLabel(null);
    const p = propsRef.current;
    const next = commitFieldLabel(p.document, editor.fieldId, text);
    if (next !== p.document) p.onChange(next);
  };

  const commitRole = (text: string, collapse: boolean) => {
    const editor = roleRef.current;
    const c = ctl.current;
    if (!editor || !c) return;
    const p = propsRef.current;
    if (!findGuide(p.document, p.guideId)) return closeRoleEditor();
    const next = commitFormRole(p.document, p.guideId, editor.formId, text);
    if (next === p.document) return closeRoleEditor();
    if (c.selection.slots.role !== null) {
      const selected = roleName(text);
      c.selectRole(selected, editor.formId);
    }
    closeRoleEditor(collapse);
    p.onChange(next);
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
      closeRoleEditor();
      setNewFields([]);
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
        closeAll();
        setNewFields([]);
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
  useLayoutEffect(() => {
    if (labelRef.current && !findField(props, labelRef.current.fieldId)) {
      labelRef.current = null;
      setLabel(null);
    }
    if (titleRef.current && !findStep(props, titleRef.current.formId)) {
      titleRef.current = null;
      setTitle(null);
    }
  }, [props]);

  const onTitleKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter" && titleRef.current) commitTitle(titleRef.current);
    else if (e.key === "Escape") {
      titleRef.current = null;
      setTitle(null);
    }
  };
  const onLabelKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter" && labelRef.current) commitLabel(labelRef.current, e.currentTarget.value);
    else if (e.key === "Escape") {
      labelRef.current = null;
      setLabel(null);
    }
  };
  const onRoleKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const editor = roleRef.current;
    if (!editor) return;
    if (e.key === "Enter") commitRole(editor.draft, false);
    else if (e.key === "Escape") {
      if (editor.menuOpen) setRole({ ...editor, menuOpen: false });
      else closeRoleEditor(false);
    } else if (e.key === "ArrowDown") setRole({ ...editor, menuOpen: true });
  };

  const monitor = props.mode === "monitor";
  const menu = role ? roleMenuEntries(props.document, props.guideId, role.formId) : [];

  return (
    <div className="canvas-host-wrap" ref={wrapRef}>
      <div ref={hostRef} className={monitor ? "canvas-host canvas-host--monitor" : "canvas-host"} aria-label="FlowGuide canvas" />
      {title && (
        <div className="form-title-editor" style={rectStyle(title.rect)}>
          <input
            ref={titleInput}
            autoFocus
            className="form-title-editor__input"
            placeholder="Form"
            aria-label="Form name"
            value={title.draft}
            onFocus={(e) => e.currentTarget.select()}
            onChange={(e) => setTitle({ ...title, draft: e.currentTarget.value })}
            onKeyDown={onTitleKey}
            onBlur={() =>
              setTimeout(() => {
                const open = titleRef.current;
                if (open && document.activeElement !== titleInput.current) commitTitle(open);
              }, 0)
            }
          />
        </div>
      )}
      {label && (
        <div className="field-label-editor" style={rectStyle(label.rect)}>
          <input
            // One input per field: an editor opened for the next field must not keep this one's text.
            key={label.fieldId}
            ref={labelInput}
            className="field-label-editor__input"
            defaultValue={label.draft}
            placeholder={label.fieldId}
            aria-label="Field name"
            onFocus={(e) => e.currentTarget.select()}
            onKeyDown={onLabelKey}
            onBlur={(e) => {
              const text = e.currentTarget.value;
              setTimeout(() => {
                const open = labelRef.current;
                if (!open || document.activeElement === labelInput.current) return;
                // Just opened, the editor stays: it keeps the focus, so that a later press elsewhere
                // still ends it with a commit.
                if (labelGuard.current) return labelInput.current?.focus();
                commitLabel(open, text);
              }, 0);
            }}
          />
        </div>
      )}
      {role && (
        <div
          ref={roleBox}
          className="role-chip-editor"
          style={{ left: role.rect.x, top: role.rect.y, width: role.rect.width, minHeight: role.rect.height }}
          onMouseDown={(e) => {
            if (e.target === roleInput.current) return;
            rolePressing.current = true;
            e.preventDefault();
          }}
          onPointerDown={(e) => {
            if (e.target === roleInput.current) return;
            rolePressing.current = true;
            e.preventDefault();
          }}
          onMouseUp={() => (rolePressing.current = false)}
          onPointerUp={() => (rolePressing.current = false)}
          onMouseLeave={() => (rolePressing.current = false)}
        >
          <div className="role-chip-editor__field">
            <input
              ref={roleInput}
              className="role-chip-editor__input"
              value={role.draft}
              placeholder="Starter"
              aria-label="Role"
              aria-autocomplete="list"
              aria-expanded={role.menuOpen}
              aria-controls="canvas-role-chip-menu"
              onChange={(e) => setRole({ ...role, draft: e.currentTarget.value, menuOpen: false })}
              onKeyDown={onRoleKey}
              onBlur={() =>
                setTimeout(() => {
                  const open = roleRef.current;
                  if (!open || rolePressing.current || document.activeElement === roleInput.current) return;
                  if (roleBox.current?.contains(document.activeElement)) return;
                  commitRole(open.draft, true);
                }, 0)
              }
            />
            <button
              type="button"
              className="role-chip-editor__menu-btn"
              aria-label="Choose role"
              aria-expanded={role.menuOpen}
              aria-controls="canvas-role-chip-menu"
              tabIndex={-1}
              onClick={() => {
                setRole({ ...role, menuOpen: !role.menuOpen });
                roleInput.current?.focus();
              }}
            >
              <span aria-hidden="true">▾</span>
            </button>
          </div>
          {role.menuOpen && (
            <ul id="canvas-role-chip-menu" className="role-chip-editor__menu" role="listbox">
              {menu.map((entry) => (
                <li key={entry} role="option" aria-selected={entry === role.draft}>
                  <button
                    type="button"
                    className={entry === role.draft ? "role-chip-editor__option is-active" : "role-chip-editor__option"}
                    onClick={() => commitRole(entry, false)}
                  >
                    {entry}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      {!monitor &&
        newFields.map((entry) => (
          <button
            key={entry.formId}
            type="button"
            className="form-empty-new-field"
            aria-label="New Field"
            style={rectStyle(entry.rect)}
            onMouseDown={(e) => {
              e.preventDefault();
              e.stopPropagation();
            }}
            onClick={(e) => {
              e.stopPropagation();
              propsRef.current.onCreateFieldInForm?.(entry.formId);
            }}
          >
            <span className="form-empty-new-field__plus" aria-hidden="true">
              +
            </span>
            <span>New Field</span>
          </button>
        ))}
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
