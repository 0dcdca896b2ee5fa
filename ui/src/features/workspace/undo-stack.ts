// Undo keeps only the newest snapshots: Delete-key deletions and Auto layout push one each.
import type { JsonObject } from "../../bridge/records.ts";

export const UNDO_LIMIT = 50;

export interface UndoSnapshot {
  document: JsonObject;
  form: string | null;
  field: string | null;
}

export function pushSnapshot(stack: UndoSnapshot[], snapshot: UndoSnapshot): UndoSnapshot[] {
  const next = [...stack, snapshot];
  return next.length > UNDO_LIMIT ? next.slice(next.length - UNDO_LIMIT) : next;
}
