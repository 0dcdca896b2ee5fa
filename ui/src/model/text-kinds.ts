// Shape kind names: the front end shows "text" and "Date" where the model says "string" and
// "timestamp", and turns "text" back into "string" before a document reaches the back end.

import { define, isObject, type Json, type JsonObject } from "./json.ts";

// Copies only the branches that change, so an unchanged document keeps its identity.
export function rewriteTextKinds<T extends Json>(value: T): T {
  if (Array.isArray(value)) {
    let changed = false;
    const next = value.map((entry) => {
      const rewritten = rewriteTextKinds(entry);
      if (rewritten !== entry) changed = true;
      return rewritten;
    });
    return (changed ? next : value) as T;
  }
  if (!isObject(value)) return value;
  let changed = false;
  const next: JsonObject = {};
  for (const key of Object.keys(value)) {
    const entry = value[key] as Json;
    const rewritten = key === "kind" && entry === "text" ? "string" : rewriteTextKinds(entry);
    if (rewritten !== entry) changed = true;
    define(next, key, rewritten);
  }
  return (changed ? next : value) as T;
}

export function displayErrorText(text: string): string {
  return text
    .replaceAll("`string`", "`text`")
    .replaceAll("'string'", "'text'")
    .replace(/expected one of [^.]*/g, (stretch) => stretch.replace(/\bstring\b(?!.*\bstring\b)/s, "text"))
    .replaceAll("`timestamp`", "`Date`")
    .replaceAll("'timestamp'", "'Date'");
}
