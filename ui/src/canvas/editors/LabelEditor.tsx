// A field's name, edited in place over its field card.
import type { EditorProps } from "./editor-props.ts";
import type { OpenEditor } from "./editor-state.ts";
import { LineEditor } from "./LineEditor.tsx";

type LabelEditorState = Extract<OpenEditor, { kind: "label" }>;

// A field just added opens its name's editor while the press that added it (New Field, or the
// Inspector's button) may still move the focus: a loss of focus this soon is not the user leaving.
const OPENING_GUARD_MS = 200;

export function LabelEditor({ editor, ...on }: EditorProps<LabelEditorState>) {
  return <LineEditor className="field-label-editor" label="Field name" placeholder={editor.fieldId} rect={editor.rect} draft={editor.draft} openingGuardMs={OPENING_GUARD_MS} {...on} />;
}
