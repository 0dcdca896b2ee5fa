// The Analytics workspace's derived texts and its default package choice.
import type { MonitorOut, PackageSummary, SimulateIntentOut } from "../../bridge/records.ts";
import { quotedName } from "../../model/text.ts";

// The definition whose workflow-run rows the back end seeds at start-up.
export const DEFAULT_PACKAGE_ID = "@varirev/economic-intent@1.0.0";

export function defaultPackageId(packages: PackageSummary[]): string {
  if (packages.some((p) => p.id === DEFAULT_PACKAGE_ID)) return DEFAULT_PACKAGE_ID;
  return packages[0]?.id ?? "";
}

export function catalogLine(answer: SimulateIntentOut): string {
  return `${answer.status || "?"}: ${answer.message ?? ""} (datasetId=${answer.datasetId}, partitions=${answer.partitionCount ?? 0})`;
}

export function monitorLine(monitor: MonitorOut, refreshedAt: string | null): string {
  const base = `${monitor.definitionId} · ${monitor.formBoxStats.length} FormBox aggregate(s) · ${monitor.partitionCount} partition(s)`;
  return refreshedAt === null ? base : `${base} · refreshed ${refreshedAt}`;
}

export function primaryCaption(loading: boolean, monitorShown: boolean): string {
  return loading ? "Refreshing…" : monitorShown ? "Refresh" : "Open monitor";
}

export function packageOptionText(p: PackageSummary): string {
  return `${quotedName(p.label || p.id)} (${p.source})`;
}
