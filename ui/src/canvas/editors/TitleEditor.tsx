// A form's title, edited in place over the form's top band.
import type { EditorProps } from "./editor-props.ts";
import type { OpenEditor } from "./editor-state.ts";
import { LineEditor } from "./LineEditor.tsx";

type TitleEditorState = Extract<OpenEditor, { kind: "title" }>;

export function TitleEditor({ editor, ...on }: EditorProps<TitleEditorState>) {
  return <LineEditor className="form-title-editor" label="Form name" placeholder="Form" rect={editor.rect} draft={editor.draft} {...on} />;
}
