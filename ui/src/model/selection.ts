// What is selected in a definition, and how one change of one slot affects the others. The canvas
// reports each gesture as a list of slot changes in the order its host hears them, and the host
// applies each with the same rule, so both always hold the same selection.

export interface Selection {
  form: string | null;
  field: string | null;
  outBadge: string | null;
  inBadge: string | null;
  role: string | null;
}

export type SelectionSlot = keyof Selection;

export interface SelectionChange {
  slot: SelectionSlot;
  value: string | null;
}

export const NO_SELECTION: Selection = { form: null, field: null, outBadge: null, inBadge: null, role: null };

/** A form, field or badge clears the role; a badge clears the other badge; a role clears everything else. */
export function applySelectionChange(selection: Selection, { slot, value }: SelectionChange): Selection {
  const next = { ...selection, [slot]: value };
  if (value === null) return next;
  if (slot === "role") return { ...NO_SELECTION, role: value };
  next.role = null;
  if (slot === "outBadge") next.inBadge = null;
  if (slot === "inBadge") next.outBadge = null;
  return next;
}

export const applySelectionChanges = (selection: Selection, changes: readonly SelectionChange[]): Selection =>
  changes.reduce(applySelectionChange, selection);

export const change = (slot: SelectionSlot, value: string | null): SelectionChange => ({ slot, value });

/** A form alone (or nothing): field, badges and role cleared. */
export const selectFormChanges = (formId: string | null): SelectionChange[] => [
  change("role", null),
  change("form", formId),
  change("field", null),
  change("outBadge", null),
  change("inBadge", null),
];

/** A field with its form when the form is known. */
export const selectFieldChanges = (fieldId: string, formId: string | undefined): SelectionChange[] => [
  change("role", null),
  ...(formId !== undefined ? [change("form", formId)] : []),
  change("field", fieldId),
  change("outBadge", null),
  change("inBadge", null),
];

/** A badge with its form; the form itself is not highlighted while its badge is selected. */
export const selectBadgeChanges = (which: "outBadge" | "inBadge", formId: string): SelectionChange[] => [
  change("role", null),
  change(which, formId),
  change(which === "outBadge" ? "inBadge" : "outBadge", null),
  change("form", formId),
  change("field", null),
];

export const selectRoleChanges = (role: string | null): SelectionChange[] => [
  change("role", role),
  change("form", null),
  change("field", null),
  change("outBadge", null),
  change("inBadge", null),
];
