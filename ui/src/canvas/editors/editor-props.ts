// What every in-place editor is given by the canvas that places it.
import type { OpenEditor } from "./editor-state.ts";

export interface EditorProps<E extends OpenEditor> {
  readonly editor: E;
  onDraft(text: string): void;
  onCommit(text: string): void;
  /** Closes the editor without a change. */
  onCancel(): void;
}
