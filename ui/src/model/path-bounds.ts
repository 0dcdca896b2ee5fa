// Choice bounds of a FormBox's outgoing paths and join amounts of its incoming ones: counting paths,
// clamping stored or typed values into range, and the texts the canvas and the Test Runner show.

import { boxMember, findFormBox } from "./guide.ts";
import { isObject, listOf, member, type JsonObject } from "./json.ts";

export interface ChoiceBounds {
  alwaysOutCount: number;
  outCount: number;
  chooseMin: number;
  chooseMax: number;
}

export interface JoinAmounts {
  alwaysInCount: number;
  inCount: number;
  continueAmount: number;
  cancelAmount: number;
}

export interface PathSelection {
  satisfied: boolean;
  selectedPathCount: number;
  choiceNeed: number;
  choiceMax: number;
  remainingChoice: number;
  overMax: boolean;
}

interface EdgeEnds {
  from?: unknown;
  to?: unknown;
  kind?: unknown;
}

// Counts are integers in the model; anything else (1.5, "2", NaN) counts as not given.
export function givenCount(value: unknown): number | undefined {
  return typeof value === "number" && Number.isInteger(value) ? value : undefined;
}

export function countOutgoing(edges: readonly EdgeEnds[], formId: string) {
  let alwaysOutCount = 0;
  let outCount = 0;
  for (const edge of edges) {
    if (edge.from !== formId) continue;
    if (edge.kind === "choice" && edge.to === formId) continue;
    outCount += 1;
    if (edge.kind === "always") alwaysOutCount += 1;
  }
  return { alwaysOutCount, outCount };
}

export function countIncoming(edges: readonly EdgeEnds[], formId: string) {
  let alwaysInCount = 0;
  let inCount = 0;
  for (const edge of edges) {
    if (edge.to !== formId || edge.from === formId) continue;
    inCount += 1;
    if (edge.kind === "always") alwaysInCount += 1;
  }
  return { alwaysInCount, inCount };
}

export function clampChoiceBounds(
  a: number,
  n: number,
  given: { chooseMin?: unknown; chooseMax?: unknown },
): ChoiceBounds {
  if (n <= 0) return { alwaysOutCount: 0, outCount: 0, chooseMin: 1, chooseMax: 0 };
  let lo = givenCount(given.chooseMin) ?? Math.min(Math.max(a, 1), n);
  let hi = givenCount(given.chooseMax) ?? n;
  lo = Math.max(lo, a, 1);
  hi = Math.max(hi, a);
  lo = Math.min(lo, n);
  hi = Math.min(hi, n);
  if (lo > hi) lo = hi;
  lo = Math.max(lo, 1);
  if (lo > hi) hi = lo;
  hi = Math.min(hi, n);
  lo = Math.min(lo, hi);
  return { alwaysOutCount: a, outCount: n, chooseMin: lo, chooseMax: hi };
}

export function clampJoinAmounts(
  a: number,
  n: number,
  given: { continueAmount?: unknown; cancelAmount?: unknown },
): JoinAmounts {
  if (n <= 0) return { alwaysInCount: 0, inCount: 0, continueAmount: 1, cancelAmount: 1 };
  let c = givenCount(given.continueAmount) ?? a;
  let k = givenCount(given.cancelAmount) ?? Math.max(1, a);
  c = Math.max(1, Math.min(c, n));
  k = Math.max(1, Math.min(k, n));
  if (c > k) c = k;
  return { alwaysInCount: a, inCount: n, continueAmount: c, cancelAmount: k };
}

export function pathBadgeText(bounds: ChoiceBounds): string {
  return `${bounds.chooseMin}-${bounds.chooseMax}`;
}

export function incomingBadgeText(amounts: JoinAmounts): string {
  return `${amounts.continueAmount}-${amounts.cancelAmount}`;
}

export function joinAmountWarning(amounts: JoinAmounts): string | undefined {
  if (amounts.inCount < 2 || amounts.alwaysInCount <= amounts.cancelAmount) return undefined;
  return `Cancel amount ${amounts.cancelAmount} leaves Always arrivals unreachable (${amounts.alwaysInCount} Always).`;
}

// Whether someone must pick at least one choice path when the FormBox completes, counted over the
// guide's edges as stored.
export function needsHumanChoice(guide: JsonObject, formId: string): boolean {
  const edges = listOf(member(guide, "edges")).filter(isObject);
  const { alwaysOutCount, outCount } = countOutgoing(edges, formId);
  if (outCount === 0 || outCount === alwaysOutCount) return false;
  const box = findFormBox(guide, formId);
  const bounds = clampChoiceBounds(alwaysOutCount, outCount, {
    chooseMin: box && boxMember(box, "chooseMin"),
    chooseMax: box && boxMember(box, "chooseMax"),
  });
  return bounds.chooseMin > alwaysOutCount;
}

// The bounds of an active FormBox of a form record, present only when it carries both bounds.
export function activeBoxBounds(box: unknown): ChoiceBounds | undefined {
  if (!isObject(box)) return undefined;
  const chooseMin = member(box, "chooseMin");
  const chooseMax = member(box, "chooseMax");
  if (typeof chooseMin !== "number" || typeof chooseMax !== "number") return undefined;
  const count = (key: string) => {
    const value = member(box, key);
    return typeof value === "number" ? value : 0;
  };
  return { alwaysOutCount: count("alwaysOutCount"), outCount: count("outCount"), chooseMin, chooseMax };
}

export function pathSelection(b: ChoiceBounds, picks: number): PathSelection {
  if (b.outCount === 0) {
    return { satisfied: true, selectedPathCount: 0, choiceNeed: 0, choiceMax: 0, remainingChoice: 0, overMax: false };
  }
  const selectedPathCount = b.alwaysOutCount + picks;
  const choiceNeed = Math.max(0, b.chooseMin - b.alwaysOutCount);
  return {
    satisfied: b.chooseMin <= selectedPathCount && selectedPathCount <= b.chooseMax,
    selectedPathCount,
    choiceNeed,
    choiceMax: Math.max(0, b.chooseMax - b.alwaysOutCount),
    remainingChoice: Math.max(0, choiceNeed - picks),
    overMax: selectedPathCount > b.chooseMax,
  };
}

export function canPickAnotherPath(b: ChoiceBounds, picks: number): boolean {
  return b.outCount !== 0 && b.alwaysOutCount + picks + 1 <= b.chooseMax;
}

export function nextPathsLegend(b?: ChoiceBounds): string {
  if (!b) return "Next paths";
  const { choiceNeed, choiceMax } = pathSelection(b, 0);
  if (choiceNeed === 0 && choiceMax === 0) return "Next paths";
  return choiceNeed === choiceMax ? `Next paths (pick ${choiceNeed})` : `Next paths (pick ${choiceNeed}–${choiceMax})`;
}

export function pathSelectionMessage(b: ChoiceBounds, picks: number): string | undefined {
  if (b.outCount < 2) return undefined;
  const selection = pathSelection(b, picks);
  if (selection.satisfied) return undefined;
  if (selection.overMax) return `At most ${b.chooseMax} outgoing path(s) allowed. Uncheck some optional paths.`;
  if (selection.selectedPathCount < b.chooseMin) {
    return `Select at least ${selection.remainingChoice} more optional path(s) before Continue (${picks} of ${selection.choiceNeed}–${selection.choiceMax}).`;
  }
  return undefined;
}
