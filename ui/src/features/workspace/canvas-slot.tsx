// The FlowGuide canvas as the workspaces host it.
export { FlowGuideCanvas, type FlowGuideCanvasProps, type EdgeKind } from "../../canvas/index.ts";
