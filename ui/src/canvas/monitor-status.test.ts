import { describe, expect, test } from "vitest";
import { dominantStatus, indexFormBoxStats, statusColours, statusSummary } from "./monitor-status.ts";

describe("monitor status", () => {
  test.each([
    [{ active: 2, completed: 5 }, "completed"],
    [{ active: 3, stuck: 3 }, "active"],
    [{ active: 0, completed: 0 }, undefined],
    [{ paused: 4, active: 1 }, "paused"],
    [{}, undefined],
  ])("the dominant status of %j is %s", (counts, status) => expect(dominantStatus(counts)).toBe(status));

  test("the summary lists every count by status word, zeros included", () => {
    expect(statusSummary({ completed: 5, active: 2 })).toBe("active:2 · completed:5");
    expect(statusSummary({ stuck: 0 })).toBe("stuck:0");
  });

  test("only the three named statuses have colours of their own", () => {
    expect(statusColours("completed")).toEqual({ fill: "#d8edd8", stroke: "#15803d" });
    expect(statusColours("paused")).toEqual({ fill: "#f7f1e8", stroke: "#8a6a5a" });
    expect(statusColours(undefined)).toEqual(statusColours("paused"));
  });

  test("the later entry of a FormBox counts; malformed entries and counts are skipped", () => {
    const byId = indexFormBoxStats([
      { formBoxId: "a", countByStatus: { active: 1 } },
      { formBoxId: "a", countByStatus: { stuck: 2, odd: "x" } },
      { formBoxId: 3, countByStatus: {} },
      null,
    ]);
    expect([...byId]).toEqual([["a", { stuck: 2 }]]);
  });
});
