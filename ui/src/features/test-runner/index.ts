// The Test Runner: runs the open document's FlowGuide step by step in a back-end session.
export { TestRunnerPanel } from "./TestRunnerPanel.tsx";
