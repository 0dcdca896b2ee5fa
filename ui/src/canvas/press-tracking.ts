// Follows one press across the page until its first release, then stops listening.
type PointerLike = MouseEvent | PointerEvent;

export function followPress(onMove: (e: PointerLike) => void, onRelease: (e: PointerLike) => void, onEnd: () => void = () => {}): () => void {
  let active = true;
  const move = (e: PointerLike) => onMove(e);
  const up = (e: PointerLike) => {
    stop();
    onRelease(e);
  };
  // Capture phase: the graph library stops some of these events on their way up.
  const stop = () => {
    if (!active) return;
    active = false;
    window.removeEventListener("mousemove", move, true);
    window.removeEventListener("pointermove", move, true);
    window.removeEventListener("mouseup", up, true);
    window.removeEventListener("pointerup", up, true);
    onEnd();
  };
  window.addEventListener("mousemove", move, true);
  window.addEventListener("pointermove", move, true);
  window.addEventListener("mouseup", up, true);
  window.addEventListener("pointerup", up, true);
  return stop;
}
