// The FlowGuide canvas as the workspace hosts it. The drawing canvas (ui/src/canvas/) takes this
// place with the same properties; until then the area shows the guide's forms as a plain list.
import type { FormBoxStatsDto, JsonObject } from "../../bridge/records.ts";
import { findGuide, formBoxesOf } from "../../model/guide.ts";

export type EdgeKind = "always" | "choice";

export interface FlowGuideCanvasProps {
  document: JsonObject;
  guideId?: string;
  edgeKind: EdgeKind;
  selectedFormId: string | null;
  onSelectedFormChange: (id: string | null) => void;
  selectedFieldId?: string | null;
  onSelectedFieldChange?: (id: string | null) => void;
  selectedOutgoingBadgeFormId?: string | null;
  onSelectedOutgoingBadgeChange?: (id: string | null) => void;
  selectedIncomingBadgeFormId?: string | null;
  onSelectedIncomingBadgeChange?: (id: string | null) => void;
  selectedRole?: string | null;
  onSelectedRoleChange?: (role: string | null) => void;
  formFocusKey?: number;
  onChange: (document: JsonObject) => void;
  profiles?: { id: string; label: string | null }[];
  mode?: "edit" | "monitor";
  formBoxStats?: FormBoxStatsDto[];
  onCreateFieldInForm?: (formBoxId: string) => void;
  pendingFieldLabelEditId?: string | null;
  onPendingFieldLabelEditHandled?: () => void;
}


export function FlowGuideCanvas({ document, guideId, selectedFormId, onSelectedFormChange, mode = "edit" }: FlowGuideCanvasProps) {
  const guide = findGuide(document, guideId);
  const forms = guide ? formBoxesOf(guide).filter((s) => typeof s.id === "string") : [];
  return (
    <div className="canvas-host-wrap">
      <ul className={mode === "monitor" ? "canvas-host canvas-host--monitor" : "canvas-host"} aria-label="FlowGuide canvas">
        {forms.map((form) => (
          <li key={String(form.id)}>
            <button
              type="button"
              className={form.id === selectedFormId ? "active" : undefined}
              onClick={() => onSelectedFormChange(String(form.id))}
            >
              {typeof form.label === "string" && form.label !== "" ? form.label : String(form.id)}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
