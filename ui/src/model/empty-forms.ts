// When a FormBox made automatically may be cleaned away: only when nothing the user set up is in
// it, and never when it is the last FormBox of its guide. The conversion from the canvas's graph
// and the canvas's own clean-up both ask here.

import { isAutoFormLabel } from "./form-names.ts";
import { boxMember } from "./guide.ts";
import { listOf, member, type Json, type JsonObject } from "./json.ts";
import { DEFAULT_ROLE, roleName } from "./roles.ts";

// What the user may have given a FormBox besides fields, a title and edges.
const USER_MEMBERS = [
  "show",
  "prefill",
  "triggers",
  "assignmentStrategy",
  "chooseMin",
  "chooseMax",
  "continueAmount",
  "cancelAmount",
] as const;

const isUnset = (value: Json | undefined): boolean =>
  value === undefined || value === null || value === "" || (Array.isArray(value) && value.length === 0);

/**
 * Whether a FormBox holds nothing of the user's: no field, an automatic title, no edge (`connected`
 * says whether one starts or ends at it), no known-value row, no trigger, no bounds or join amounts,
 * no assignment strategy, and the default role or none.
 */
export function holdsNothingOfTheUser(box: JsonObject, connected: boolean): boolean {
  if (connected || listOf(member(box, "fields")).length > 0 || !isAutoFormLabel(member(box, "label"))) return false;
  if (roleName(member(box, "role")) !== DEFAULT_ROLE) return false;
  return USER_MEMBERS.every((name) => isUnset(boxMember(box, name)));
}

/** The forms of one guide to remove: those `removable` accepts, except that a guide keeps its first form when it would lose them all. */
export function formsToRemove<T>(forms: readonly T[], removable: (form: T) => boolean): T[] {
  const gone = forms.filter(removable);
  return gone.length === forms.length ? gone.slice(1) : gone;
}
