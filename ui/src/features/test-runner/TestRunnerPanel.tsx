import type { CommandClient } from "../../bridge/command-client.ts";
import type { JsonObject } from "../../bridge/records.ts";

// TODO: sessions, staged values, paths and decisions follow with the Test Runner.
export function TestRunnerPanel(_props: { client: CommandClient; document: JsonObject }) {
  return (
    <section className="test-runner">
      <h2>Test Runner</h2>
    </section>
  );
}
