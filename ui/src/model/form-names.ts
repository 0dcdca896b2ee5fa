// Automatic FormBox names and the default positions of new FormBoxes.

import { trim } from "./text.ts";

export const UNNAMED_FORM_PREFIX = "Unnamed-Form-";

export function isAutoFormLabel(label: unknown): boolean {
  const trimmed = typeof label === "string" ? trim(label) : "";
  return trimmed === "" || trimmed.startsWith(UNNAMED_FORM_PREFIX);
}

// One more than the highest automatic number in use; gaps are never reused.
export function nextUnnamedFormLabel(labels: Iterable<unknown>): string {
  let highest = 0n;
  for (const label of labels) {
    if (typeof label !== "string") continue;
    const match = /^Unnamed-Form-([0-9]+)$/.exec(trim(label));
    if (match?.[1] !== undefined && BigInt(match[1]) > highest) highest = BigInt(match[1]);
  }
  return `${UNNAMED_FORM_PREFIX}${highest + 1n}`;
}

// FormBoxes fill rows of three.
export function defaultFormPosition(stepIndex: number): { x: number; y: number } {
  return { x: 80 + (stepIndex % 3) * 360, y: 80 + Math.floor(stepIndex / 3) * 280 };
}
