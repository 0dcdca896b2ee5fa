// The Source view: the open document as formatted JSON with its short content hash.
export { SourceView, shortHash } from "./SourceView.tsx";
