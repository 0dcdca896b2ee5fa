import { memo, useEffect, useLayoutEffect, useMemo, useRef, type RefObject, type UIEvent } from "react";
import { useDrawnInParts } from "../drawn-in-parts.ts";
import type { JsonObject } from "../../bridge/records.ts";
import { firstGuideForms, heldFieldIds } from "./workspace-state.ts";
import { objectsOf, textOf } from "../../model/json.ts";
import { clipText } from "../../model/text.ts";

// A chip shows at most this many characters; the stylesheet cuts it further to its width.
const CHIP_CHARS = 120;
// The palette shows about two rows of a large guide's chips and scrolls; it draws these first and
// more as it comes near its end.
const CHIPS_AT_FIRST = 60;
const CHIPS_MORE = 300;

export interface PaletteProps {
  document: JsonObject;
  selectedFormId: string | null;
  selectedFieldId: string | null;
  onSelectForm: (formId: string) => void;
  onSelectField: (fieldId: string) => void;
}

const text = (v: unknown) => textOf(v) ?? "";

interface ChipProps {
  id: string;
  caption: string;
  active: boolean;
  tooltip: string;
  onPick: (id: string) => void;
}

// Drawn again only when its own props change: a selection changes two chips of a large guide's thousands.
const Chip = memo(function Chip({ id, caption, active, tooltip, onPick }: ChipProps) {
  return (
    <button type="button" className={active ? "btn-chip active" : "btn-chip"} aria-pressed={active} title={tooltip} onClick={() => onPick(id)}>
      {clipText(caption, CHIP_CHARS)}
    </button>
  );
});

/** The palette's forms and fields, read from the document once for every render that keeps it. */
function paletteLists(document: JsonObject) {
  return {
    forms: firstGuideForms(document),
    fields: objectsOf(document.fields).filter((f) => text(f.fieldId) !== ""),
    held: heldFieldIds(document),
  };
}

/** Brings a palette scrolled past its end back to its end. */
function scrollWithin(el: HTMLElement) {
  const end = Math.max(0, el.scrollHeight - el.clientHeight);
  if (el.scrollTop > end) el.scrollTop = end;
}

/**
 * Keeps the palette's scroll within its chips, as the web view does not when they shrink or the box
 * grows: scrolled past them, it would show none. The chips follow the document and the number drawn.
 * It measures only while the palette is scrolled, so that an edit or a selection lays the page out no
 * more than it did. Answers the palette's scroll listener.
 */
function useScrollWithinChips(list: RefObject<HTMLElement | null>, document: JsonObject, drawn: number) {
  const scrolled = useRef(false);
  useLayoutEffect(() => {
    if (list.current && scrolled.current) scrollWithin(list.current);
  }, [list, document, drawn]);
  useEffect(() => {
    const el = list.current;
    if (!el) return;
    const resized = new ResizeObserver(() => {
      if (scrolled.current) scrollWithin(el);
    });
    resized.observe(el);
    return () => resized.disconnect();
  }, [list]);
  return (e: UIEvent<HTMLElement>) => {
    scrolled.current = e.currentTarget.scrollTop > 0;
  };
}

/** `onSelectForm` and `onSelectField` are to stay the same from render to render, as the chips keep them. */
export const Palette = memo(function Palette({ document, selectedFormId, selectedFieldId, onSelectForm, onSelectField }: PaletteProps) {
  const { forms, fields, held } = useMemo(() => paletteLists(document), [document]);
  const fieldTooltip = (fieldId: string) =>
    held.has(fieldId)
      ? "Select this field"
      : selectedFormId !== null
        ? "Add field to the selected form"
        : "Add field in a new form (form becomes selected)";
  const { limit, list } = useDrawnInParts<HTMLDivElement>(forms.length + fields.length, CHIPS_AT_FIRST, CHIPS_MORE);
  const shownForms = forms.slice(0, limit);
  const shownFields = fields.slice(0, Math.max(0, limit - forms.length));
  const onScroll = useScrollWithinChips(list, document, limit);
  return (
    <div className="palette" ref={list} onScroll={onScroll}>
      <span className="palette-label">Forms</span>
      {forms.length === 0 && <span className="palette-empty muted">No forms yet</span>}
      {shownForms.map((form) => {
        const id = text(form.id);
        return <Chip key={id} id={id} caption={text(form.label) || "Form"} active={id === selectedFormId} tooltip="Select this form" onPick={onSelectForm} />;
      })}
      {shownForms.length === forms.length && (
        <>
          <span className="sep" />
          <span className="palette-label">Fields</span>
        </>
      )}
      {shownFields.map((field) => {
        const id = text(field.fieldId);
        return <Chip key={id} id={id} caption={text(field.label) || id} active={id === selectedFieldId} tooltip={fieldTooltip(id)} onPick={onSelectField} />;
      })}
    </div>
  );
});
