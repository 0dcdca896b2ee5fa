// A field's name, edited in place over its field card.
import { useRef } from "react";
import { rectStyle } from "../overlay-geometry.ts";
import type { EditorProps } from "./editor-props.ts";
import type { OpenEditor } from "./editor-state.ts";
import { focusLeft } from "./focus-leaving.ts";
import { useOpeningFocus } from "./opening-focus.ts";

type LabelEditorState = Extract<OpenEditor, { kind: "label" }>;

export function LabelEditor({ editor, onDraft, onCommit, onCancel }: EditorProps<LabelEditorState>) {
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  useOpeningFocus(input);
  return (
    <div ref={box} className="field-label-editor" style={rectStyle(editor.rect)}>
      <input
        ref={input}
        className="field-label-editor__input"
        value={editor.draft}
        placeholder={editor.fieldId}
        aria-label="Field name"
        onFocus={(e) => e.currentTarget.select()}
        onChange={(e) => onDraft(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") onCommit(e.currentTarget.value);
          else if (e.key === "Escape") onCancel();
        }}
        onBlur={(e) => {
          if (focusLeft(e, box.current)) onCommit(e.currentTarget.value);
        }}
      />
    </div>
  );
}
