// The FlowGuide canvas: what the workspaces mount.
export { FlowGuideCanvas } from "./FlowGuideCanvas.tsx";
export type { FlowGuideCanvasProps, CanvasMode, SelectionSeen } from "./canvas-props.ts";
export type { EdgeKind } from "./connecting.ts";
