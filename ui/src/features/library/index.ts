// The Library panel: drafts, packs, local packages and built-ins to open, and "New".
export { LibraryPanel, type LibraryPanelProps } from "./LibraryPanel.tsx";
export { reduceLibrary, itemText, isActiveDraft, type LibraryLists } from "./library-items.ts";
