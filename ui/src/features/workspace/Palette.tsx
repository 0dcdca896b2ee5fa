import type { JsonObject } from "../../bridge/records.ts";
import { firstGuideForms, heldFieldIds } from "./workspace-state.ts";
import { objectsOf, textOf } from "../../model/json.ts";
import { clipText } from "../../model/text.ts";

// A chip shows at most this many characters; the stylesheet cuts it further to its width.
const CHIP_CHARS = 120;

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
  return (
    <div className="palette">
      <span className="palette-label">Forms</span>
      {forms.length === 0 && <span className="palette-empty muted">No forms yet</span>}
      {forms.map((form) => {
        const id = text(form.id);
        return <Chip key={id} caption={text(form.label) || "Form"} active={id === selectedFormId} tooltip="Select this form" onClick={() => onSelectForm(id)} />;
      })}
      <span className="sep" />
      <span className="palette-label">Fields</span>
      {fields.map((field) => {
        const id = text(field.fieldId);
        return <Chip key={id} caption={text(field.label) || id} active={id === selectedFieldId} tooltip={fieldTooltip(id)} onClick={() => onSelectField(id)} />;
      })}
    </div>
  );
}
