// One line of text edited in place over the cell that shows it: Enter stores it, Escape leaves it,
// and the focus leaving the editor stores it.
import { useLayoutEffect, useRef } from "react";
import { rectStyle } from "../overlay-geometry.ts";
import type { Rect } from "../geometry.ts";
import { focusLeft } from "./focus-leaving.ts";
import { useOpeningFocus } from "./opening-focus.ts";

export interface LineEditorProps {
  /** The class of the box; its input takes the same with "__input". */
  readonly className: string;
  readonly label: string;
  readonly placeholder: string;
  readonly rect: Rect;
  readonly draft: string;
  onDraft(text: string): void;
  onCommit(text: string): void;
  onCancel(): void;
  /** For this many milliseconds after opening, the focus leaving neither stores the text nor closes the editor. */
  readonly openingGuardMs?: number;
}

export function LineEditor({ className, label, placeholder, rect, draft, onDraft, onCommit, onCancel, openingGuardMs = 0 }: LineEditorProps) {
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  useOpeningFocus(input);
  const openedAt = useRef(0);
  useLayoutEffect(() => {
    openedAt.current = performance.now();
  }, []);
  const guarded = () => performance.now() - openedAt.current < openingGuardMs;
  return (
    <div ref={box} className={className} style={rectStyle(rect)}>
      <input
        ref={input}
        className={`${className}__input`}
        placeholder={placeholder}
        aria-label={label}
        value={draft}
        onFocus={(e) => e.currentTarget.select()}
        onChange={(e) => onDraft(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") onCommit(e.currentTarget.value);
          else if (e.key === "Escape") onCancel();
        }}
        onBlur={(e) => {
          if (focusLeft(e, box.current) && !guarded()) onCommit(e.currentTarget.value);
        }}
      />
    </div>
  );
}
