import type { FieldProfile } from "./load-graph.ts";
import type { EdgeKind } from "./connecting.ts";
import type { JsonObject } from "./model.ts";
import type { SelectionChange } from "../model/selection.ts";
import type { Edit } from "../model/commands.ts";

export type CanvasMode = "edit" | "monitor";

/** Whether the user can see the form, or its field card when one is given, on the canvas now. */
export type SelectionSeen = (formId: string | null, fieldId: string | null) => boolean;

export interface FlowGuideCanvasProps {
  document: JsonObject;
  guideId?: string;
  edgeKind: EdgeKind;
  selectedFormId?: string | null;
  onSelectedFormChange: (id: string | null) => void;
  selectedFieldId?: string | null;
  onSelectedFieldChange?: (id: string | null) => void;
  selectedOutgoingBadgeFormId?: string | null;
  onSelectedOutgoingBadgeChange?: (id: string | null) => void;
  selectedIncomingBadgeFormId?: string | null;
  onSelectedIncomingBadgeChange?: (id: string | null) => void;
  selectedRole?: string | null;
  onSelectedRoleChange?: (role: string | null) => void;
  /** When given, each press's selection changes come here at once, in place of the slot callbacks. */
  onSelectionChanges?: (changes: readonly SelectionChange[]) => void;
  formFocusKey?: number;
  onChange: (document: JsonObject) => void;
  /** The host's command that made `document`, when it ran one: the canvas redraws what it changed. */
  edit?: Edit;
  profiles?: readonly { id: string; label?: string | null }[];
  mode?: CanvasMode;
  formBoxStats?: readonly unknown[];
  onCreateFieldInForm?: (formBoxId: string) => void;
  pendingFieldLabelEditId?: string | null;
  onPendingFieldLabelEditHandled?: () => void;
  /**
   * False while the host keeps the canvas hidden behind another view; shown again, its view starts
   * where a new canvas's does. True by default.
   */
  shown?: boolean;
  /** Set by the canvas while it is mounted: the host asks it before a key acts on the selection. */
  seenRef?: { current: SelectionSeen | null };
}

export function profileList(props: FlowGuideCanvasProps): FieldProfile[] {
  return (props.profiles ?? []).map((p) => (p.label != null ? { id: p.id, label: p.label } : { id: p.id }));
}
