// Page-wide canvas state: it outlives one load of the cells, and every canvas of the page shares it.
import type { Point } from "./geometry.ts";

/** Where the user left each step reference chip, relative to its source form, by (source, target). */
const stepRefOffsets = new Map<string, Point>();
const pairKey = (source: string, target: string) => JSON.stringify([source, target]);

export const stepRefOffset = {
  get: (source: string, target: string): Point | undefined => stepRefOffsets.get(pairKey(source, target)),
  set: (source: string, target: string, offset: Point): void => void stepRefOffsets.set(pairKey(source, target), offset),
  // Asked for every forward edge at each routing, while offsets are rare.
  forget: (source: string, target: string): void => void (stepRefOffsets.size > 0 && stepRefOffsets.delete(pairKey(source, target))),
  clear: (): void => stepRefOffsets.clear(),
};

/** Role chip state the drawing reads and the gestures write. */
export const roleChipState = {
  editable: true,
  /** FormBox id whose role editor is open. */
  editingFormId: undefined as string | undefined,
  /** FormBox id whose chip was pressed to select its role. */
  primaryFormId: undefined as string | undefined,
  /** FormBox ids whose chip the pointer hovers. */
  hovered: new Set<string>(),
};

export function isRoleChipExpanded(formId: string | undefined): boolean {
  return formId !== undefined && (roleChipState.editingFormId === formId || roleChipState.hovered.has(formId));
}
