// While a press on the canvas is held the page selects no text: drawing an edge or dragging a form
// across form titles or the Inspector would otherwise select them.
export const TEXT_SELECTION_HOLD_CLASS = "canvas-gesture-running";

export function holdTextSelectionWhilePressed(host: HTMLElement): () => void {
  const page = host.ownerDocument;
  const root = page.documentElement;
  const release = () => {
    root.classList.remove(TEXT_SELECTION_HOLD_CLASS);
    page.defaultView?.removeEventListener("mouseup", release, true);
    page.defaultView?.removeEventListener("pointerup", release, true);
  };
  const press = (e: MouseEvent) => {
    if (e.button !== 0 || root.classList.contains(TEXT_SELECTION_HOLD_CLASS)) return;
    root.classList.add(TEXT_SELECTION_HOLD_CLASS);
    // A press on the canvas ends the page's text selection, as a press on any other content does.
    page.getSelection()?.removeAllRanges();
    page.defaultView?.addEventListener("mouseup", release, true);
    page.defaultView?.addEventListener("pointerup", release, true);
  };
  host.addEventListener("mousedown", press, true);
  host.addEventListener("pointerdown", press, true);
  return () => {
    release();
    host.removeEventListener("mousedown", press, true);
    host.removeEventListener("pointerdown", press, true);
  };
}
