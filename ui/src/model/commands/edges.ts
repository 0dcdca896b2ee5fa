// Edges drawn and changed on the canvas: an edge that ends on empty canvas makes a form there, an
// edge's end moved to another form, and an edge switched between "always" and "choice".
import { objectOr, ofForms, rebound, removeAll, settleRoles, throwaways, type Command } from "../commands.ts";
import { setEdgeKind } from "../document-ops.ts";
import { findFormBox, findGuide, isFormBox, stepsOf, updateGuide } from "../guide.ts";
import { isObject, listOf, member, textOf, withKeys, type Json, type JsonObject } from "../json.ts";
import { addRole, DEFAULT_ROLE, pruneRoles } from "../roles.ts";

type EdgeKind = "always" | "choice";

const edgeOf = (from: string, to: string, kind: string, label: string | undefined): JsonObject =>
  label === undefined ? { from, to, kind } : { from, to, kind, label };

const joins = (from: string, to: string) => (edge: Json) => isObject(edge) && edge.from === from && edge.to === to;

/**
 * An edge from `from` to a form made for it where it was dropped: the form has the id, title and
 * position the canvas gave it, no fields and the default role, as a form read off the canvas has.
 */
export function connectToNewForm(from: string, formId: string, label: string, x: number, y: number, kind: EdgeKind): Command {
  return {
    name: "connectToNewForm",
    run: (document, guideId) =>
      ofForms(
        updateGuide(document, guideId, (guide) => {
          if (!findFormBox(guide, from) || findFormBox(guide, formId)) return guide;
          const steps = stepsOf(guide);
          const after = steps.reduce<number>((at, step, index) => (isFormBox(step) ? index + 1 : at), 0);
          const box: JsonObject = { op: "collect-fields", id: formId, label, fields: [], role: DEFAULT_ROLE };
          const layout = objectOr(member(guide, "layout"));
          const placed = withKeys(guide, {
            steps: [...steps.slice(0, after), box, ...steps.slice(after)],
            edges: [...listOf(member(guide, "edges")), edgeOf(from, formId, kind, undefined)],
            layout: withKeys(layout, { steps: withKeys(objectOr(member(layout, "steps")), { [formId]: { x, y } }) }),
          });
          return settleRoles(pruneRoles(rebound(addRole(placed, DEFAULT_ROLE), new Set([from, formId]))), [from]);
        }),
        [from, formId],
      ),
  };
}

/**
 * The edge from `from` to `to` now joins `newFrom` to `newTo`, keeping its kind and its place among
 * the edges; `label` is the label it shows now. A form left with nothing of the user's goes.
 */
export function moveEdgeEnd(from: string, to: string, newFrom: string, newTo: string, label: string | undefined): Command {
  return {
    name: "moveEdgeEnd",
    run: (document, guideId) => {
      const moved = updateGuide(document, guideId, (guide) => {
        const edges = listOf(member(guide, "edges"));
        const at = edges.findIndex(joins(from, to));
        const old = edges[at];
        if (!isObject(old) || !findFormBox(guide, newFrom) || !findFormBox(guide, newTo) || edges.some(joins(newFrom, newTo))) return guide;
        const kind = textOf(member(old, "kind")) ?? "always";
        if (newFrom === newTo && kind !== "choice") return guide;
        const next = edges.slice();
        next[at] = edgeOf(newFrom, newTo, kind, label);
        return settleRoles(pruneRoles(rebound(withKeys(guide, { edges: next }), new Set([from, to, newFrom, newTo]))), [from, newFrom]);
      });
      if (moved === document) return ofForms(document, []);
      const gone = throwaways(findGuide(moved, guideId)!, [from, to]);
      return ofForms(removeAll(moved, gone, guideId), [...new Set([from, to, newFrom, newTo])]);
    },
  };
}

export function switchEdgeKind(from: string, to: string, kind: EdgeKind): Command {
  return { name: "switchEdgeKind", run: (document, guideId) => ofForms(setEdgeKind(document, from, to, kind, guideId), [from, to]) };
}
