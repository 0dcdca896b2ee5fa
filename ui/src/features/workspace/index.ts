// The Definition workspace: the open document with its Library, toolbar, palette, main view and
// Inspector, and the canvas slot it hosts.
export { DefinitionWorkspace } from "./DefinitionWorkspace.tsx";
export { preloadLibrary, type LibraryPreload } from "./library-load.ts";
export { FlowGuideCanvas, type FlowGuideCanvasProps, type EdgeKind } from "./canvas-slot.tsx";
