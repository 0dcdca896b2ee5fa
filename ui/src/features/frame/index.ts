// The page's frame: the root with its workspace switch, intent URLs and banner, and the header.
export { Root } from "./Root.tsx";
export { AppFrame, type AppFrameProps, type Workspace } from "./AppFrame.tsx";
export { parseIntent, intentBanner, type Intent } from "./intent.ts";
