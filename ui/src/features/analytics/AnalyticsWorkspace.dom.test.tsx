import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeClient, type FakeClient } from "../../bridge/fake-client.ts";
import { AnalyticsWorkspace } from "./AnalyticsWorkspace.tsx";

// What the monitor's canvas was given, render by render.
const drawn = vi.hoisted(() => ({ documents: [] as unknown[], stats: [] as unknown[] }));
vi.mock("../../canvas/index.ts", () => ({
  FlowGuideCanvas: ({ document, formBoxStats }: { document: unknown; formBoxStats: unknown }) => {
    drawn.documents.push(document);
    drawn.stats.push(formBoxStats);
    return <div className="canvas-host canvas-host--monitor" aria-label="FlowGuide canvas" />;
  },
}));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const pkg = (id: string, source: string, label: string | null = null) => ({ id, source, contentHash: null, label });
const packages = {
  locals: [pkg("@acme/a@1.0.0", "local", "Alpha")],
  builtins: [pkg("@acme/b@1.0.0", "built-in"), pkg("@varirev/economic-intent@1.0.0", "built-in", "Economic Intent")],
};

function monitor(packageId: string, completed: number, label = "Main") {
  return {
    definitionId: packageId,
    document: { id: packageId, flowGuides: [{ id: "main", label }] },
    formBoxStats: [{ formBoxId: "f1", countByStatus: { completed } }],
    mode: "monitor",
    packageId,
    partitionCount: 1,
  };
}

async function start(fake: FakeClient, lists = packages) {
  render(<AnalyticsWorkspace client={fake.client} />);
  expect(fake.next("open_simulate_intent").args).toEqual({ definitionDraftId: "draft-preview", datasetId: "analytics.workflow_runs.v1", mode: "hypothetical" });
  await act(async () => {
    fake.answer("list_local_packages", lists.locals);
    fake.answer("list_builtins", lists.builtins);
    fake.answer("open_simulate_intent", { datasetId: "analytics.workflow_runs.v1", definitionDraftId: "draft-preview", intent: "analytics/simulate", message: "dataset not in catalog", mode: "hypothetical", partitionCount: null, status: "missing" });
  });
}

const select = () => screen.getByRole("combobox") as HTMLSelectElement;
const monitorText = () => document.querySelector(".analytics-monitor p")?.textContent ?? null;

describe("analytics workspace", () => {
  it("preselects the seeded package, lists local packages first, and shows the catalog line", async () => {
    const fake = fakeClient();
    await start(fake);
    expect(select().value).toBe("@varirev/economic-intent@1.0.0");
    expect(Array.from(select().options).map((o) => o.text)).toEqual(["Alpha (local)", "@acme/b@1.0.0 (built-in)", "Economic Intent (built-in)"]);
    expect(screen.getByText("Catalog: missing: dataset not in catalog (datasetId=analytics.workflow_runs.v1, partitions=0)")).toBeTruthy();
  });

  it("with no packages offers nothing to open", async () => {
    const fake = fakeClient();
    await start(fake, { locals: [], builtins: [] });
    expect(Array.from(select().options).map((o) => o.text)).toEqual(["No packages"]);
    expect((screen.getByRole("button", { name: "Open monitor" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("refreshes the shown package quietly, one read at a time, and keeps the counts when a quiet read fails", async () => {
    const fake = fakeClient();
    await start(fake);
    fireEvent.click(screen.getByRole("button", { name: "Open monitor" }));
    expect(screen.getByRole("button", { name: "Refreshing…" })).toBeTruthy();
    await act(async () => fake.answer("analytics_open_monitor", monitor("@varirev/economic-intent@1.0.0", 3)));
    expect(monitorText()).toMatch(/^@varirev\/economic-intent@1\.0\.0 · 1 FormBox aggregate\(s\) · 1 partition\(s\) · refreshed /);

    fireEvent.change(select(), { target: { value: "@acme/a@1.0.0" } });
    await act(async () => vi.advanceTimersByTimeAsync(9000));
    expect(fake.calls.filter((c) => c.command === "analytics_open_monitor" && !c.settled).map((c) => c.args.packageId)).toEqual([
      "@varirev/economic-intent@1.0.0",
    ]);
    const before = monitorText();
    await act(async () => fake.fail("analytics_open_monitor", "duckdb: IO Error"));
    expect(monitorText()).toBe(before);
    expect(screen.queryByText("duckdb: IO Error")).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(4000));
    expect(fake.count("analytics_open_monitor")).toBe(3);
  });

  it("a quiet read that answers after Refresh for another package does not replace its monitor", async () => {
    const fake = fakeClient();
    await start(fake);
    fireEvent.click(screen.getByRole("button", { name: "Open monitor" }));
    await act(async () => fake.answer("analytics_open_monitor", monitor("@varirev/economic-intent@1.0.0", 3)));
    await act(async () => vi.advanceTimersByTimeAsync(4000)); // quiet read of the seeded package in flight
    fireEvent.change(select(), { target: { value: "@acme/a@1.0.0" } });
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    const quiet = fake.next("analytics_open_monitor");
    await act(async () => {
      fake.calls.filter((c) => c.command === "analytics_open_monitor" && !c.settled)[1]?.resolve(monitor("@acme/a@1.0.0", 7));
    });
    await act(async () => quiet.resolve(monitor("@varirev/economic-intent@1.0.0", 4)));
    expect(monitorText()).toMatch(/^@acme\/a@1\.0\.0 · /);
  });

  it("a read that brings the same document again gives the canvas the document it shows, with the new counts", async () => {
    const fake = fakeClient();
    await start(fake);
    fireEvent.click(screen.getByRole("button", { name: "Open monitor" }));
    await act(async () => fake.answer("analytics_open_monitor", monitor("@varirev/economic-intent@1.0.0", 3)));
    const shown = drawn.documents.at(-1);
    await act(async () => vi.advanceTimersByTimeAsync(4000));
    await act(async () => fake.answer("analytics_open_monitor", monitor("@varirev/economic-intent@1.0.0", 4)));
    expect(drawn.documents.at(-1)).toBe(shown);
    expect(drawn.stats.at(-1)).toEqual([{ formBoxId: "f1", countByStatus: { completed: 4 } }]);
    await act(async () => vi.advanceTimersByTimeAsync(4000));
    const renamed = monitor("@varirev/economic-intent@1.0.0", 4, "Renamed");
    await act(async () => fake.answer("analytics_open_monitor", renamed));
    expect(drawn.documents.at(-1)).toBe(renamed.document);
  });

  it("a failed button read removes the monitor and shows the error as is", async () => {
    const fake = fakeClient();
    await start(fake);
    fireEvent.click(screen.getByRole("button", { name: "Open monitor" }));
    await act(async () => fake.fail("analytics_open_monitor", "built-in / pack package 'x' not found"));
    expect(screen.getByText("built-in / pack package 'x' not found")).toBeTruthy();
    expect(monitorText()).toBeNull();
    expect(screen.getByRole("button", { name: "Open monitor" })).toBeTruthy();
  });
});
