// The kinds of node the document itself draws (forms and their rows), as against the decorations
// drawn around them.
export const ROW_KINDS: readonly string[] = ["field", "field-projection", "known-show", "known-prefill"];
export const MODEL_KINDS: readonly string[] = ["step", ...ROW_KINDS];
