// A press on the canvas selects no page text: drawing an edge or dragging a form across form titles
// or the Inspector would otherwise select them. While the press is held, a selection the page would
// start is refused where it starts. Nothing is set on the page's root: a class changed there
// restyles every element of the page, and the graph library's next measurement waits for that.
export function holdTextSelectionWhilePressed(host: HTMLElement): () => void {
  const page = host.ownerDocument;
  const view = page.defaultView;
  const refuse = (e: Event) => e.preventDefault();
  const release = () => {
    view?.removeEventListener("selectstart", refuse, true);
    view?.removeEventListener("mouseup", release, true);
    view?.removeEventListener("pointerup", release, true);
  };
  const press = (e: MouseEvent) => {
    if (e.button !== 0) return;
    // A press on the canvas ends the page's text selection, as a press on any other content does.
    const selection = page.getSelection();
    if (selection !== null && selection.rangeCount > 0 && !selection.isCollapsed) selection.removeAllRanges();
    view?.addEventListener("selectstart", refuse, true);
    view?.addEventListener("mouseup", release, true);
    view?.addEventListener("pointerup", release, true);
  };
  host.addEventListener("mousedown", press, true);
  host.addEventListener("pointerdown", press, true);
  return () => {
    release();
    host.removeEventListener("mousedown", press, true);
    host.removeEventListener("pointerdown", press, true);
  };
}
