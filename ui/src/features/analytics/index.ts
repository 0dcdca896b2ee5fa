// The Analytics workspace: FormBox status counts of workflow runs for one package.
export { AnalyticsWorkspace } from "./AnalyticsWorkspace.tsx";
