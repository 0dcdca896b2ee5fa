// How a form reads in the monitor: the colour of its most frequent status and a line of counts.
import { canvasPalette as P } from "./palette.ts";

export type CountByStatus = Record<string, number>;

export interface FormBoxStats {
  formBoxId: string;
  countByStatus: CountByStatus;
}

/** The first strictly largest count in key order; a count of 0 never dominates. */
export function dominantStatus(countByStatus: CountByStatus): string | undefined {
  let best: string | undefined;
  let most = 0;
  for (const [status, count] of Object.entries(countByStatus)) {
    if (count > most) {
      best = status;
      most = count;
    }
  }
  return best;
}

export function statusSummary(countByStatus: CountByStatus): string {
  return Object.entries(countByStatus)
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([status, count]) => `${status}:${count}`)
    .join(" · ");
}

const STATUS_COLOURS: Record<string, { fill: string; stroke: string }> = {
  completed: { fill: P.statusCompletedFill, stroke: P.statusCompletedStroke },
  stuck: { fill: P.statusStuckFill, stroke: P.statusStuckStroke },
  active: { fill: P.statusActiveFill, stroke: P.statusActiveStroke },
};

export function statusColours(status: string | undefined): { fill: string; stroke: string } {
  return (status !== undefined ? STATUS_COLOURS[status] : undefined) ?? { fill: P.formFill, stroke: P.formStroke };
}

/** The stats by FormBox id; of two entries for one id the later counts. Malformed entries are skipped. */
export function indexFormBoxStats(stats: readonly unknown[]): Map<string, CountByStatus> {
  const byId = new Map<string, CountByStatus>();
  for (const entry of stats) {
    if (typeof entry !== "object" || entry === null) continue;
    const { formBoxId, countByStatus } = entry as Record<string, unknown>;
    if (typeof formBoxId !== "string" || typeof countByStatus !== "object" || countByStatus === null) continue;
    const counts: CountByStatus = {};
    for (const [k, v] of Object.entries(countByStatus)) if (typeof v === "number" && Number.isFinite(v)) counts[k] = v;
    byId.set(formBoxId, counts);
  }
  return byId;
}
