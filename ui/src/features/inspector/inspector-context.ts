// What every Inspector view is handed: the document with its edited guide, the edits it may hand on
// (each a command run on the document as it then is), and the panel's shared state.
import type { PackageSummary } from "../../bridge/records.ts";
import type { FieldIndex } from "../../model/fields.ts";
import type { JsonObject } from "../../model/json.ts";

export interface InspectorContext {
  document: JsonObject;
  /** The document's fields by id, made once per render for the views' many lookups. */
  fields: FieldIndex;
  guide: JsonObject | undefined;
  guideId: string | undefined;
  /** Hands on the edit `name`, the change of the document as it is when the edit runs. */
  edit: (name: string, change: (document: JsonObject, guideId: string | undefined) => JsonObject) => void;
  /** Replaces the edited guide in the document. */
  writeGuide: (guide: JsonObject) => void;
  /** Changes the edited guide's FormBox of that id and writes the guide. */
  writeStep: (formId: string, change: (step: JsonObject) => JsonObject) => void;
  profiles: PackageSummary[];
  inventoriable: PackageSummary[];
  showTechnicalIds: boolean;
  toggleTechnicalIds: () => void;
  referenceEntry: ReadonlySet<string>;
  setReferenceEntry: (fieldId: string, on: boolean) => void;
  typedRole: string | null;
  setTypedRole: (role: string | null) => void;
  selectedFieldId: string | null;
  onSelectedFieldChange: (id: string | null) => void;
  onSelectForm: (id: string) => void;
  onAddField: () => void;
  onAddPublishForm: () => void;
  onAddUnpublishForm: () => void;
}
