import type { CommandClient } from "../../bridge/command-client.ts";

// TODO: the package choice, catalog line and monitor follow with the Analytics screen.
export function AnalyticsWorkspace(_props: { client: CommandClient }) {
  return (
    <section className="analytics-workspace">
      <header className="analytics-workspace__header">
        <h2>Analytics</h2>
      </header>
    </section>
  );
}
