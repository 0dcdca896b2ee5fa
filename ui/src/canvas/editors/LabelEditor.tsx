// A field's name, edited in place over its field card.
import type { EditorProps } from "./editor-props.ts";
import type { OpenEditor } from "./editor-state.ts";
import { LineEditor } from "./LineEditor.tsx";

type LabelEditorState = Extract<OpenEditor, { kind: "label" }>;

export function LabelEditor({ editor, ...on }: EditorProps<LabelEditorState>) {
  return <LineEditor className="field-label-editor" label="Field name" placeholder={editor.fieldId} rect={editor.rect} draft={editor.draft} {...on} />;
}
