import { memo, useMemo } from "react";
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

/** `onSelectForm` and `onSelectField` are to stay the same from render to render, as the chips keep them. */
export function Palette({ document, selectedFormId, selectedFieldId, onSelectForm, onSelectField }: PaletteProps) {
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
  return (
    <div className="palette" ref={list}>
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
}
