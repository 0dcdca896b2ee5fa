import { describe, expect, it } from "vitest";
import {
  canPickAnotherPath,
  clampChoiceBounds,
  clampJoinAmounts,
  countIncoming,
  countOutgoing,
  incomingBadgeText,
  joinAmountWarning,
  needsHumanChoice,
  nextPathsLegend,
  pathBadgeText,
  pathSelection,
  pathSelectionMessage,
} from "./path-bounds.ts";

describe("clampChoiceBounds", () => {
  it.each([
    // always, out, given, expected badge
    [0, 0, { chooseMin: 3, chooseMax: 3 }, "1-0"],
    [0, 3, {}, "1-3"],
    [2, 3, {}, "2-3"],
    [1, 3, { chooseMin: 0, chooseMax: 0 }, "1-1"],
    [0, 2, { chooseMin: 5, chooseMax: 1 }, "1-1"],
    [0, 3, { chooseMin: 3, chooseMax: 2 }, "2-2"],
    [0, 3, { chooseMin: 2, chooseMax: 1 }, "1-1"],
    [1, 2, { chooseMin: -4, chooseMax: 9 }, "1-2"],
    // counts are integers only: other numbers and texts count as not given
    [0, 3, { chooseMin: 1.5, chooseMax: 2.5 }, "1-3"],
    [0, 3, { chooseMin: "2", chooseMax: Number.NaN }, "1-3"],
    [0, 3, { chooseMin: 2, chooseMax: Number.POSITIVE_INFINITY }, "2-3"],
  ])("(%i always of %i, %o) gives %s", (a, n, given, badge) => {
    const bounds = clampChoiceBounds(a, n, given);
    expect(pathBadgeText(bounds)).toBe(badge);
  });
});

describe("clampJoinAmounts", () => {
  it.each([
    [0, 0, { continueAmount: 4 }, "1-1"],
    [2, 3, {}, "2-2"],
    [0, 3, {}, "1-1"],
    [0, 3, { continueAmount: 3, cancelAmount: 2 }, "2-2"],
    [0, 3, { continueAmount: 1, cancelAmount: 9 }, "1-3"],
    [3, 3, { continueAmount: 0, cancelAmount: 1 }, "1-1"],
    [0, 3, { continueAmount: 2.5, cancelAmount: 3 }, "1-3"],
  ])("(%i always of %i, %o) gives %s", (a, n, given, badge) => {
    expect(incomingBadgeText(clampJoinAmounts(a, n, given))).toBe(badge);
  });

  it("warns when a cancel amount leaves Always arrivals unreachable", () => {
    expect(joinAmountWarning(clampJoinAmounts(2, 2, { cancelAmount: 1 }))).toBe(
      "Cancel amount 1 leaves Always arrivals unreachable (2 Always).",
    );
    expect(joinAmountWarning(clampJoinAmounts(2, 2, {}))).toBeUndefined();
    expect(joinAmountWarning({ alwaysInCount: 1, inCount: 1, continueAmount: 1, cancelAmount: 0 })).toBeUndefined();
  });
});

describe("counting paths", () => {
  const edges = [
    { from: "a", to: "b", kind: "always" },
    { from: "a", to: "a", kind: "choice" },
    { from: "a", to: "c", kind: "choice" },
    { from: "c", to: "c", kind: "always" },
    { from: "c", to: "a", kind: "always" },
  ];
  it("skips a choice self-loop out, counts an Always self-loop out, and no self-loop in", () => {
    expect(countOutgoing(edges, "a")).toEqual({ alwaysOutCount: 1, outCount: 2 });
    expect(countOutgoing(edges, "c")).toEqual({ alwaysOutCount: 2, outCount: 2 });
    expect(countIncoming(edges, "c")).toEqual({ alwaysInCount: 0, inCount: 1 });
    expect(countIncoming(edges, "a")).toEqual({ alwaysInCount: 1, inCount: 1 });
  });

  it("needs a human choice only when the clamped minimum exceeds the Always paths", () => {
    const guide = (box: object) => ({
      steps: [{ op: "collect-fields", id: "p", ...box }],
      edges: [
        { from: "p", to: "x", kind: "choice" },
        { from: "p", to: "y", kind: "always" },
      ],
    });
    expect(needsHumanChoice(guide({}), "p")).toBe(false);
    expect(needsHumanChoice(guide({ chooseMin: 2 }), "p")).toBe(true);
    expect(needsHumanChoice(guide({ unlockNumber: 2 }), "p")).toBe(true);
    expect(needsHumanChoice({ steps: [], edges: [{ from: "p", to: "x", kind: "always" }] }, "p")).toBe(false);
  });
});

describe("Test Runner path selection", () => {
  const bounds = { alwaysOutCount: 1, outCount: 3, chooseMin: 2, chooseMax: 3 };

  it("walks bounds 2-3 with one Always path through no, one and two ticks", () => {
    expect(nextPathsLegend(bounds)).toBe("Next paths (pick 1–2)");
    expect(pathSelection(bounds, 0).satisfied).toBe(false);
    expect(pathSelectionMessage(bounds, 0)).toBe(
      "Select at least 1 more optional path(s) before Continue (0 of 1–2).",
    );
    expect(canPickAnotherPath(bounds, 0)).toBe(true);
    expect(pathSelection(bounds, 1).satisfied).toBe(true);
    expect(pathSelectionMessage(bounds, 1)).toBeUndefined();
    expect(canPickAnotherPath(bounds, 1)).toBe(true);
    expect(canPickAnotherPath(bounds, 2)).toBe(false);
    expect(pathSelection(bounds, 3).overMax).toBe(true);
    expect(pathSelectionMessage(bounds, 3)).toBe("At most 3 outgoing path(s) allowed. Uncheck some optional paths.");
  });

  it.each([
    [undefined, "Next paths"],
    [{ alwaysOutCount: 2, outCount: 2, chooseMin: 2, chooseMax: 2 }, "Next paths"],
    [{ alwaysOutCount: 0, outCount: 3, chooseMin: 2, chooseMax: 2 }, "Next paths (pick 2)"],
  ])("legend of %o is %s", (b, legend) => {
    expect(nextPathsLegend(b)).toBe(legend);
  });

  it("is satisfied at once without outgoing paths", () => {
    const none = { alwaysOutCount: 0, outCount: 0, chooseMin: 1, chooseMax: 0 };
    expect(pathSelection(none, 0)).toEqual({
      satisfied: true, selectedPathCount: 0, choiceNeed: 0, choiceMax: 0, remainingChoice: 0, overMax: false,
    });
    expect(canPickAnotherPath(none, 0)).toBe(false);
  });
});
