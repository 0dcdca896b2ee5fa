// The Inspector: settings of the definition or of the selected form, field, badge or role.
export { InspectorPanel, type InspectorPanelProps } from "./InspectorPanel.tsx";
