// The Analytics workspace: FormBox status counts of workflow runs for one package.
export { AnalyticsWorkspace, REFRESH_INTERVAL_MS } from "./AnalyticsWorkspace.tsx";
