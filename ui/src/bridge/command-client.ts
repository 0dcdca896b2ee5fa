// The one way from the page to the back end. Each operation calls the shell's bridge once and hands
// back its promise untouched: callers see the command's JSON result or its error text.

export type Invoke = (command: string, args: Record<string, unknown>, options?: unknown) => Promise<unknown>;

declare global {
  interface Window {
    __veldric__?: { invoke: Invoke };
  }
}

function bridge(): Invoke {
  const shell = typeof window === "undefined" ? undefined : window.__veldric__;
  if (!shell || typeof shell.invoke !== "function") {
    return () => Promise.reject("the command bridge is not available");
  }
  return shell.invoke.bind(shell);
}

export interface CommandClient {
  canonicalHash(document: unknown): Promise<unknown>;
}

export function createCommandClient(invoke: Invoke = bridge()): CommandClient {
  return {
    canonicalHash: (document) => invoke("canonical_hash", { document }),
  };
}
