import type { JsonObject, PackageSummary } from "../../bridge/records.ts";

export interface InspectorPanelProps {
  document: JsonObject;
  guideId?: string;
  onChange: (document: JsonObject) => void;
  onAddField: () => void;
  onAddPublishForm: () => void;
  onAddUnpublishForm: () => void;
  profiles: PackageSummary[];
  selectedFormId: string | null;
  selectedFieldId: string | null;
  selectedOutgoingBadgeFormId: string | null;
  selectedIncomingBadgeFormId: string | null;
  selectedRole: string | null;
  onSelectedFieldChange: (id: string | null) => void;
  onSelectForm: (id: string) => void;
}

// TODO: the definition, form, field, badge and role views follow with the Inspector.
export function InspectorPanel({ onAddField, onAddPublishForm, onAddUnpublishForm }: InspectorPanelProps) {
  return (
    <aside className="inspector">
      <h2>Inspector</h2>
      <h3>Fields</h3>
      <button type="button" className="btn-sm" onClick={onAddField}>
        Add field
      </button>
      <h3>Workflow</h3>
      <button type="button" className="btn-sm" onClick={onAddPublishForm}>
        Add Publish
      </button>
      <button type="button" className="btn-sm" onClick={onAddUnpublishForm}>
        Add Unpublish
      </button>
    </aside>
  );
}
