// What the editing model offers the screens and the canvas: pure functions on a document's JSON value.
// No React, no canvas, no back end.

export type { Json, JsonObject } from "./json.ts";
export * from "./guide.ts";
export * from "./ids.ts";
export * from "./fields.ts";
export * from "./path-bounds.ts";
export * from "./roles.ts";
export * from "./known-values.ts";
export * from "./form-names.ts";
export * from "./empty-forms.ts";
export * from "./flow-edges.ts";
export * from "./flow-graph.ts";
export * from "./normalize.ts";
export * from "./text-kinds.ts";
export * from "./auto-layout.ts";
export * from "./versions.ts";
export * from "./thing-capabilities.ts";
export * from "./stock-changes.ts";
export * from "./field-rules.ts";
export * from "./assignment-strategy.ts";
export * from "./document-ops.ts";
export * from "./layout-cache.ts";
