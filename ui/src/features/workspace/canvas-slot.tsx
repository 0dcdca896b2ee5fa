// The FlowGuide canvas as the workspaces host it.
export { FlowGuideCanvas, type FlowGuideCanvasProps, type EdgeKind, type SelectionSeen } from "../../canvas/index.ts";
