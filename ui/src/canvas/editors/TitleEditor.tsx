// A form's title, edited in place over the form's top band.
import { useRef } from "react";
import { rectStyle } from "../overlay-geometry.ts";
import type { EditorProps } from "./editor-props.ts";
import type { OpenEditor } from "./editor-state.ts";
import { focusLeft } from "./focus-leaving.ts";
import { useOpeningFocus } from "./opening-focus.ts";

type TitleEditorState = Extract<OpenEditor, { kind: "title" }>;

export function TitleEditor({ editor, onDraft, onCommit, onCancel }: EditorProps<TitleEditorState>) {
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  useOpeningFocus(input);
  return (
    <div ref={box} className="form-title-editor" style={rectStyle(editor.rect)}>
      <input
        ref={input}
        className="form-title-editor__input"
        placeholder="Form"
        aria-label="Form name"
        value={editor.draft}
        onFocus={(e) => e.currentTarget.select()}
        onChange={(e) => onDraft(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") onCommit(editor.draft);
          else if (e.key === "Escape") onCancel();
        }}
        onBlur={(e) => {
          if (focusLeft(e, box.current)) onCommit(editor.draft);
        }}
      />
    </div>
  );
}
