// Package ids ("@namespace/name@version") ordered by version, so lists show the newest version of
// each package and the newest draft of each package family.

import { localeCompare, trim } from "./text.ts";

export function packageCoordinate(id: string): string {
  const trimmed = trim(id);
  const at = trimmed.lastIndexOf("@");
  return at <= 0 ? trimmed : trimmed.slice(0, at);
}

export function packageVersion(id: string): string | undefined {
  const trimmed = trim(id);
  const at = trimmed.lastIndexOf("@");
  const slash = trimmed.indexOf("/");
  if (!trimmed.startsWith("@") || slash < 0 || at < slash) return undefined;
  const version = trim(trimmed.slice(at + 1));
  return version === "" ? undefined : version;
}

// Major, minor and patch; "x", "X" and "*" read as 0 and missing parts are 0.
function versionTriple(id: string): bigint[] | undefined {
  const version = packageVersion(id);
  if (version === undefined) return undefined;
  const parts = version.split(".");
  if (parts.length > 3) return undefined;
  const triple: bigint[] = [];
  for (const part of parts) {
    if (part === "x" || part === "X" || part === "*") triple.push(0n);
    else if (/^[0-9]+$/.test(part)) triple.push(BigInt(part));
    else return undefined;
  }
  while (triple.length < 3) triple.push(0n);
  return triple;
}

export function compareVersionedIds(a: string, b: string): number {
  const left = versionTriple(a);
  const right = versionTriple(b);
  if (!left || !right) return localeCompare(a, b);
  for (let i = 0; i < 3; i += 1) {
    const difference = (left[i] as bigint) - (right[i] as bigint);
    if (difference !== 0n) return Number(difference);
  }
  return 0;
}

// One entry per coordinate, the newest version winning (an equal one keeps the earlier entry),
// sorted by id.
export function latestPerCoordinate<T extends { id: string }>(entries: readonly T[]): T[] {
  const kept = new Map<string, T>();
  for (const entry of entries) {
    const coordinate = packageCoordinate(entry.id);
    const current = kept.get(coordinate);
    if (!current || compareVersionedIds(entry.id, current.id) > 0) kept.set(coordinate, entry);
  }
  return [...kept.values()].sort((a, b) => localeCompare(a.id, b.id));
}

// The newest draft of each package family, newest first.
export function latestDraftPerFamily<T extends { packageId: string; updatedAt: string }>(drafts: readonly T[]): T[] {
  const kept = new Map<string, T>();
  for (const draft of drafts) {
    const coordinate = packageCoordinate(draft.packageId);
    const current = kept.get(coordinate);
    const order = current ? compareVersionedIds(draft.packageId, current.packageId) : 1;
    if (order > 0 || (order === 0 && current && localeCompare(draft.updatedAt, current.updatedAt) > 0)) {
      kept.set(coordinate, draft);
    }
  }
  return [...kept.values()].sort((a, b) => localeCompare(b.updatedAt, a.updatedAt));
}
