// Handlers that keep their identity from render to render while calling the newest code, so that a
// panel kept by `memo` is not drawn again only because the workspace made its closures anew: on a
// large guide each of the Palette, the Inspector and the canvas costs far more than the status line
// or the busy mark that changed.
import { useRef } from "react";

type Handler = (...args: never[]) => unknown;

/** The same object of the same functions every render; each calls the newest of its name. */
export function useSteadyHandlers<T extends Record<string, Handler>>(handlers: T): T {
  const newest = useRef(handlers);
  newest.current = handlers;
  const steady = useRef<T | null>(null);
  steady.current ??= Object.fromEntries(
    Object.keys(handlers).map((name) => [name, (...args: never[]) => newest.current[name]?.(...args)]),
  ) as T;
  return steady.current;
}
