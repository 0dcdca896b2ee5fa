import { describe, expect, it } from "vitest";
import type { MonitorOut } from "../../bridge/records.ts";
import { withShownDocument } from "./monitor-refresh.ts";

const read = (packageId: string, title: string, completed: number): MonitorOut => ({
  definitionId: packageId,
  document: { id: packageId, flowGuides: [{ id: "main", steps: [{ op: "collect", id: "a", label: title }] }] },
  formBoxStats: [{ formBoxId: "a", countByStatus: { completed } }],
  mode: "monitor",
  packageId,
  partitionCount: 1,
});

describe("a monitor read", () => {
  it("keeps the shown document when the new one says the same, and takes everything else from the new read", () => {
    const shown = read("@acme/a@1.0.0", "Count", 1);
    const next = read("@acme/a@1.0.0", "Count", 2);
    const kept = withShownDocument(shown, next);
    expect(kept.document).toBe(shown.document);
    expect(kept.formBoxStats).toBe(next.formBoxStats);
  });

  it.each([
    ["no monitor was shown", null, read("@acme/a@1.0.0", "Count", 1)],
    ["the document says something else", read("@acme/a@1.0.0", "Count", 1), read("@acme/a@1.0.0", "Recount", 1)],
    ["another package", read("@acme/a@1.0.0", "Count", 1), read("@acme/b@1.0.0", "Count", 1)],
  ])("is shown as it came when %s", (_, shown, next) => {
    expect(withShownDocument(shown, next)).toBe(next);
  });
});
