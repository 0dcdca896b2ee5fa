// An editor ends when the focus leaves it for another place on the page. Where the focus went is
// told by the loss of focus itself, so that nothing has to wait for the next event to ask.
import type { FocusEvent } from "react";

/**
 * Whether the focus left the editor `box` for a place outside it. When the window itself loses the
 * focus, the input stays the page's focused element and gets the focus back with the window, so the
 * editor stays open.
 */
export function focusLeft(e: FocusEvent<HTMLElement>, box: HTMLElement | null): boolean {
  const to = e.relatedTarget;
  if (to instanceof Node && box?.contains(to)) return false;
  return e.currentTarget.ownerDocument.activeElement !== e.currentTarget;
}
