// A long list of a large guide (thousands of chips or forms) is drawn in parts: drawing every item
// at once would hold up the page for as long as its items take to make and lay out. The list draws
// its first items, and more whenever its last drawn item comes within a view's height of the part
// of the list the user sees.
import { useLayoutEffect, useRef, useState } from "react";

const SCROLLING = /^(auto|scroll)$/;

/** The element whose scrolling moves `el`: itself or its nearest ancestor that scrolls. */
function scrollingBox(el: HTMLElement): HTMLElement | null {
  for (let at: HTMLElement | null = el; at; at = at.parentElement) {
    if (SCROLLING.test(getComputedStyle(at).overflowY)) return at;
  }
  return null;
}

/** Whether the last item drawn in `list` lies less than a view's height below what `box` shows. */
function nearEnd(list: HTMLElement, box: HTMLElement | null): boolean {
  const last = list.lastElementChild ?? list;
  const bottom = box ? box.getBoundingClientRect().bottom : window.innerHeight;
  const height = box ? box.clientHeight : window.innerHeight;
  return last.getBoundingClientRect().bottom <= bottom + height;
}

/**
 * How many of `total` items to draw, `first` at first and `more` at each step, and the ref of the
 * element that holds the drawn items as its children. Measuring lays the page out at once, so it is
 * done only when the items drawn or the list's scroll change, never on a render that changes
 * neither (a selection, say).
 */
export function useDrawnInParts<T extends HTMLElement>(total: number, first: number, more: number) {
  const [limit, setLimit] = useState(first);
  const list = useRef<T>(null);
  useLayoutEffect(() => {
    const el = list.current;
    if (!el || limit >= total) return;
    const box = scrollingBox(el);
    const grow = () => {
      if (nearEnd(el, box)) setLimit((drawn) => Math.max(drawn, limit + more));
    };
    grow();
    const scroller = box ?? window;
    scroller.addEventListener("scroll", grow, { passive: true });
    return () => scroller.removeEventListener("scroll", grow);
  }, [limit, total, more]);
  return { limit, list };
}
