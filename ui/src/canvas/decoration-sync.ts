// The decorations drawn from the document around the forms: path badges, incoming badges and role
// chips, redrawn together whenever the document the canvas shows changes: after an edit, those of
// the forms it can have changed alone.
import type { Graph, Node } from "@antv/x6";
import { addBadges, syncIncomingBadges, syncPathBadges } from "./badges.ts";
import type { FormScope } from "./edit-scope.ts";
import type { JsonObject } from "./model.ts";
import type { Selection } from "../model/selection.ts";
import { addRoleChips, syncRoleChips } from "./role-chips.ts";

function syncBadges(graph: Graph, document: JsonObject, guideId: string | undefined, selection: Readonly<Selection>, scope: FormScope): void {
  const slots = { formId: selection.form, fieldId: selection.field, outgoingBadgeFormId: selection.outBadge, incomingBadgeFormId: selection.inBadge, role: selection.role };
  syncPathBadges(graph, document, guideId, slots, scope);
  syncIncomingBadges(graph, document, guideId, slots, scope);
}

/** Redraws the decorations of the forms in `scope`, or of every form without one. */
export function syncDecorations(graph: Graph, document: JsonObject, guideId: string | undefined, selection: Readonly<Selection>, scope?: FormScope): void {
  syncBadges(graph, document, guideId, selection, scope);
  syncRoleChips(graph, document, guideId, selection.role, scope);
}

/**
 * Draws the decorations of `forms` alone, which were just added unselected; nothing else changes.
 * Badges count the paths between the forms `among`.
 */
export function addDecorations(graph: Graph, document: JsonObject, guideId: string | undefined, selectedRole: string | null, forms: readonly Node[], among: ReadonlySet<string>): void {
  addBadges(graph, document, guideId, forms, among);
  addRoleChips(graph, document, guideId, selectedRole, forms);
}
