// Which in-place editor is open, if any, and what it holds. At most one is open: opening one
// replaces the other, and only the open one takes typing.
import type { Rect } from "../geometry.ts";
import { fieldById } from "../../model/fields.ts";
import { findFormBox, findGuide } from "../../model/guide.ts";
import type { JsonObject } from "../../model/json.ts";

export type Editor =
  | { readonly kind: "none" }
  | { readonly kind: "title"; readonly formId: string; readonly draft: string; readonly rect: Rect }
  | { readonly kind: "label"; readonly fieldId: string; readonly draft: string; readonly rect: Rect }
  | { readonly kind: "role"; readonly formId: string; readonly draft: string; readonly rect: Rect; readonly menuOpen: boolean };

export type OpenEditor = Exclude<Editor, { kind: "none" }>;

export type EditorAction =
  | { readonly type: "open"; readonly editor: OpenEditor }
  | { readonly type: "close" }
  | { readonly type: "draft"; readonly text: string }
  | { readonly type: "menu"; readonly open: boolean };

export const NO_EDITOR: Editor = { kind: "none" };

export function editorReducer(editor: Editor, action: EditorAction): Editor {
  switch (action.type) {
    case "open":
      return action.editor;
    case "close":
      return NO_EDITOR;
    case "draft":
      if (editor.kind === "none") return editor;
      // Typing a role hides the menu, which would otherwise stand over the text being typed.
      return editor.kind === "role" ? { ...editor, draft: action.text, menuOpen: false } : { ...editor, draft: action.text };
    case "menu":
      return editor.kind === "role" && editor.menuOpen !== action.open ? { ...editor, menuOpen: action.open } : editor;
  }
}

/** Whether the document still holds what the editor edits: its form in the shown guide, or its field. */
export function editorSubjectIn(editor: OpenEditor, document: JsonObject, guideId: string | undefined): boolean {
  if (editor.kind === "label") return fieldById(document, editor.fieldId) !== undefined;
  const guide = findGuide(document, guideId);
  return guide !== undefined && findFormBox(guide, editor.formId) !== undefined;
}

const textOr = (value: unknown): string => (typeof value === "string" ? value : "");

/** The text an editor opens with: the form's title, or the field's name, or nothing. */
export function formTitleIn(document: JsonObject, guideId: string | undefined, formId: string): string {
  const guide = findGuide(document, guideId);
  return textOr(guide && findFormBox(guide, formId)?.label);
}

export const fieldNameIn = (document: JsonObject, fieldId: string): string => textOr(fieldById(document, fieldId)?.label);
