import { useEffect, useMemo, useRef, useState } from "react";
import { errorText, type CommandClient } from "../../bridge/command-client.ts";
import type { MonitorOut, PackageSummary } from "../../bridge/records.ts";
import { FlowGuideCanvas } from "../workspace/index.ts";
import { catalogLine, defaultPackageId, monitorLine, packageOptionText, primaryCaption } from "./analytics-texts.ts";
import { withShownDocument } from "./monitor-refresh.ts";

export const REFRESH_INTERVAL_MS = 4000;

const ignore = () => undefined;

export function AnalyticsWorkspace({ client }: { client: CommandClient }) {
  const [packages, setPackages] = useState<PackageSummary[]>([]);
  const [selected, setSelected] = useState("");
  const [catalog, setCatalog] = useState<string | null>(null);
  const [monitor, setMonitor] = useState<MonitorOut | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [refreshedAt, setRefreshedAt] = useState<string | null>(null);
  // Reads are numbered: an answer older than the newest one shown, or a quiet read overtaken by a
  // button press, would show another moment's (or another package's) counts.
  const lastRequest = useRef(0);
  const lastLoud = useRef(0);
  const lastShown = useRef(0);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    Promise.all([client.listLocalPackages(), client.listBuiltins()]).then(
      ([locals, builtins]) => {
        if (!live.current) return;
        const all = [...locals, ...builtins];
        setPackages(all);
        setSelected((was) => (was === "" ? defaultPackageId(all) : was));
      },
      (reason: unknown) => live.current && setError(errorText(reason)),
    );
    client.openSimulateIntent("draft-preview").then(
      (answer) => live.current && setCatalog(catalogLine(answer)),
      (reason: unknown) => live.current && setCatalog(errorText(reason)),
    );
  }, [client]);

  const readMonitor = (packageId: string, loud: boolean): Promise<void> => {
    if (packageId === "") return Promise.resolve();
    const request = ++lastRequest.current;
    if (loud) {
      lastLoud.current = request;
      setLoading(true);
      setError(null);
    }
    const current = () => live.current && request > lastShown.current && request >= lastLoud.current;
    return client
      .analyticsOpenMonitor(packageId)
      .then(
        (answer) => {
          if (!current()) return;
          lastShown.current = request;
          setMonitor((shown) => withShownDocument(shown, answer));
          setRefreshedAt(new Date().toLocaleTimeString());
        },
        (reason: unknown) => {
          if (!loud || !current()) return;
          setMonitor(null);
          setError(errorText(reason));
        },
      )
      .finally(() => {
        if (loud && live.current && request === lastLoud.current) setLoading(false);
      });
  };

  // The counts as the canvas takes them, made anew only with a new read.
  const formBoxStats = useMemo(() => monitor?.formBoxStats.map(({ formBoxId, countByStatus }) => ({ formBoxId, countByStatus })), [monitor]);

  // The quiet refresh follows the package of the monitor on screen; each read waits for the last.
  const shownPackage = monitor?.packageId ?? null;
  const readQuietly = useRef(readMonitor);
  readQuietly.current = readMonitor;
  useEffect(() => {
    if (shownPackage === null) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout>;
    const schedule = () => {
      timer = setTimeout(() => {
        readQuietly.current(shownPackage, false).finally(() => {
          if (!stopped) schedule();
        });
      }, REFRESH_INTERVAL_MS);
    };
    schedule();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [shownPackage]);

  return (
    <section className="analytics-workspace">
      <header className="analytics-workspace__header">
        <h2>Analytics</h2>
        <p>
          FormBox status overlays from workflow runs. Open a package monitor to see active, completed, and stuck counts on
          the canvas.
        </p>
      </header>
      <div className="analytics-card">
        <div className="analytics-workspace__toolbar">
          <label>
            Package
            <select value={selected} onChange={(event) => setSelected(event.target.value)}>
              {packages.length === 0 && <option value="">No packages</option>}
              {packages.map((p, index) => (
                <option key={`${index}:${p.id}`} value={p.id}>
                  {packageOptionText(p)}
                </option>
              ))}
            </select>
          </label>
          <button
            type="button"
            className="btn-primary"
            disabled={loading || selected === ""}
            onClick={() => readMonitor(selected, true).catch(ignore)}
          >
            {primaryCaption(loading, monitor !== null)}
          </button>
        </div>
        <div className="analytics-legend" aria-label="FormBox status legend">
          <span className="analytics-legend__swatch analytics-legend__swatch--active">active</span>
          <span className="analytics-legend__swatch analytics-legend__swatch--completed">completed</span>
          <span className="analytics-legend__swatch analytics-legend__swatch--stuck">stuck</span>
        </div>
        {catalog !== null && <p className="muted catalog-meta">Catalog: {catalog}</p>}
      </div>
      {error !== null && <p className="analytics-error">{error}</p>}
      {monitor === null && error === null && (
        <p className="muted analytics-empty">
          Choose a package (try Economic Intent) and open the monitor. Counts update when FlowGuide decisions apply in the
          Orvane app.
        </p>
      )}
      {monitor !== null && (
        <div className="analytics-monitor">
          <p className="muted">{monitorLine(monitor, refreshedAt)}</p>
          <FlowGuideCanvas
            key={monitor.packageId}
            mode="monitor"
            document={monitor.document}
            edgeKind="always"
            selectedFormId={null}
            onSelectedFormChange={ignore}
            onChange={ignore}
            formBoxStats={formBoxStats}
          />
        </div>
      )}
    </section>
  );
}
