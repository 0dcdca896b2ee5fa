// An editor takes the focus, with its whole text selected, in the same turn in which it is shown:
// the canvas renders it at once, so nothing the page does next finds the focus elsewhere.
import { useLayoutEffect, type RefObject } from "react";

export function useOpeningFocus(input: RefObject<HTMLInputElement | null>): void {
  useLayoutEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, [input]);
}
