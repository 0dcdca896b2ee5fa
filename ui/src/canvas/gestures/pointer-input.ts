// What every gesture asks of a pointer event before it acts on it.

export const hasModifier = (e: { shiftKey?: boolean; metaKey?: boolean; ctrlKey?: boolean }): boolean =>
  e.shiftKey === true || e.metaKey === true || e.ctrlKey === true;

/** The primary button; some events report none (-1 or no value). */
export const isPrimaryButton = (e: { button?: number }): boolean => e.button === undefined || e.button === 0 || e.button === -1;

/** Two clicks on the blank canvas or on an edge less than this apart count once. */
export const CLICK_THROTTLE_MS = 120;

/** Lets a click through at most once per `CLICK_THROTTLE_MS`. */
export function clickThrottle(): () => boolean {
  let last = -Infinity;
  return () => {
    const now = performance.now();
    if (now - last < CLICK_THROTTLE_MS) return false;
    last = now;
    return true;
  };
}
