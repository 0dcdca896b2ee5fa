import { useLayoutEffect, useRef, useState, type UIEvent } from "react";
import type { JsonObject } from "../../bridge/records.ts";
import { firstGuideForms, heldFieldIds } from "./workspace-state.ts";
import { objectsOf, textOf } from "../../model/json.ts";
import { clipText } from "../../model/text.ts";

// A chip shows at most this many characters; the stylesheet cuts it further to its width.
const CHIP_CHARS = 120;
// The palette shows about two rows of a large guide's chips and scrolls; drawing thousands of chips
// would hold up opening the guide, so it draws these first and more as it comes near its end.
const CHIPS_AT_FIRST = 150;
const CHIPS_MORE = 300;

export interface PaletteProps {
  document: JsonObject;
  selectedFormId: string | null;
  selectedFieldId: string | null;
  onSelectForm: (formId: string) => void;
  onSelectField: (fieldId: string) => void;
}

const text = (v: unknown) => textOf(v) ?? "";

function Chip({ caption, active, tooltip, onClick }: { caption: string; active: boolean; tooltip: string; onClick: () => void }) {
  return (
    <button type="button" className={active ? "btn-chip active" : "btn-chip"} aria-pressed={active} title={tooltip} onClick={onClick}>
      {clipText(caption, CHIP_CHARS)}
    </button>
  );
}

export function Palette({ document, selectedFormId, selectedFieldId, onSelectForm, onSelectField }: PaletteProps) {
  const forms = firstGuideForms(document);
  const fields = objectsOf(document.fields).filter((f) => text(f.fieldId) !== "");
  const held = heldFieldIds(document);
  const fieldTooltip = (fieldId: string) =>
    held.has(fieldId)
      ? "Select this field"
      : selectedFormId !== null
        ? "Add field to the selected form"
        : "Add field in a new form (form becomes selected)";
  const [limit, setLimit] = useState(CHIPS_AT_FIRST);
  const total = forms.length + fields.length;
  const box = useRef<HTMLDivElement>(null);
  // Less than a palette's height still to scroll: draw the next chips. Measuring lays the page out
  // at once, so it is done only when the chips drawn or the palette's scroll change, never on a
  // render that changes neither (a selection, say).
  const growNearEnd = (el: HTMLElement | null, drawn: number, of: number) => {
    if (el && drawn < of && el.scrollTop + 2 * el.clientHeight >= el.scrollHeight) setLimit(drawn + CHIPS_MORE);
  };
  useLayoutEffect(() => growNearEnd(box.current, limit, total), [limit, total]);
  const shownForms = forms.slice(0, limit);
  const shownFields = fields.slice(0, Math.max(0, limit - forms.length));
  return (
    <div className="palette" ref={box} onScroll={(e: UIEvent<HTMLDivElement>) => growNearEnd(e.currentTarget, limit, total)}>
      <span className="palette-label">Forms</span>
      {forms.length === 0 && <span className="palette-empty muted">No forms yet</span>}
      {shownForms.map((form) => {
        const id = text(form.id);
        return <Chip key={id} caption={text(form.label) || "Form"} active={id === selectedFormId} tooltip="Select this form" onClick={() => onSelectForm(id)} />;
      })}
      {shownForms.length === forms.length && (
        <>
          <span className="sep" />
          <span className="palette-label">Fields</span>
        </>
      )}
      {shownFields.map((field) => {
        const id = text(field.fieldId);
        return <Chip key={id} caption={text(field.label) || id} active={id === selectedFieldId} tooltip={fieldTooltip(id)} onClick={() => onSelectField(id)} />;
      })}
    </div>
  );
}
