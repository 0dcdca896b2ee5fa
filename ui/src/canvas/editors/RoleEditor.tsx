// A form's role, edited in place over its role chip, with a menu of the guide's roles. A press
// anywhere in the box but the input leaves the focus in the input, so choosing from the menu never
// ends the editor by a loss of focus.
import { useRef, type SyntheticEvent } from "react";
import type { EditorProps } from "./editor-props.ts";
import type { OpenEditor } from "./editor-state.ts";
import { focusLeft } from "./focus-leaving.ts";
import { useOpeningFocus } from "./opening-focus.ts";

type RoleEditorState = Extract<OpenEditor, { kind: "role" }>;

interface RoleEditorProps extends EditorProps<RoleEditorState> {
  readonly menu: readonly string[];
  onMenu(open: boolean): void;
  /** Commits a role by Enter or from the menu: the chip stays expanded under the pointer. */
  onChoose(role: string): void;
}

const MENU_ID = "canvas-role-chip-menu";

export function RoleEditor({ editor, menu, onDraft, onCommit, onCancel, onMenu, onChoose }: RoleEditorProps) {
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  useOpeningFocus(input);
  const keepFocus = (e: SyntheticEvent) => {
    if (e.target !== input.current) e.preventDefault();
  };
  const { rect, draft, menuOpen } = editor;
  return (
    <div
      ref={box}
      className="role-chip-editor"
      style={{ left: rect.x, top: rect.y, width: rect.width, minHeight: rect.height }}
      onMouseDown={keepFocus}
      onPointerDown={keepFocus}
    >
      <div className="role-chip-editor__field">
        <input
          ref={input}
          className="role-chip-editor__input"
          value={draft}
          placeholder="Starter"
          aria-label="Role"
          aria-autocomplete="list"
          aria-expanded={menuOpen}
          aria-controls={MENU_ID}
          onChange={(e) => onDraft(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") onChoose(draft);
            else if (e.key === "Escape") {
              if (menuOpen) onMenu(false);
              else onCancel();
            } else if (e.key === "ArrowDown") onMenu(true);
          }}
          onBlur={(e) => {
            if (focusLeft(e, box.current)) onCommit(draft);
          }}
        />
        <button
          type="button"
          className="role-chip-editor__menu-btn"
          aria-label="Choose role"
          aria-expanded={menuOpen}
          aria-controls={MENU_ID}
          tabIndex={-1}
          onClick={() => {
            onMenu(!menuOpen);
            input.current?.focus();
          }}
        >
          <span aria-hidden="true">▾</span>
        </button>
      </div>
      {menuOpen && (
        <ul id={MENU_ID} className="role-chip-editor__menu" role="listbox">
          {menu.map((entry) => (
            <li key={entry} role="option" aria-selected={entry === draft}>
              <button
                type="button"
                className={entry === draft ? "role-chip-editor__option is-active" : "role-chip-editor__option"}
                onClick={() => onChoose(entry)}
              >
                {entry}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
