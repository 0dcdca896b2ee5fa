// Undo keeps only the newest snapshots: Delete-key deletions and Auto layout push one each.
import type { JsonObject } from "../../bridge/records.ts";

export const UNDO_LIMIT = 50;

export interface UndoSnapshot {
  document: JsonObject;
  form: string | null;
  field: string | null;
  /**
   * Its undo draws the guide on a new canvas, as the change it undoes was drawn: an Auto layout
   * moves every form, which a new canvas shows in steps where the cells of the old one would all
   * have to move at once.
   */
  anew?: boolean;
}

export function pushSnapshot(stack: UndoSnapshot[], snapshot: UndoSnapshot): UndoSnapshot[] {
  const next = [...stack, snapshot];
  return next.length > UNDO_LIMIT ? next.slice(next.length - UNDO_LIMIT) : next;
}
