// Where the rows of forms stand after a drop on the canvas, and the forms it leaves empty.
import { ofForms, throwaways, type Command } from "../commands.ts";
import { deleteForm } from "../document-ops.ts";
import { writeFormBoxes, type FlowGraphNode } from "../flow-graph.ts";
import { findGuide, updateGuide } from "../guide.ts";
import { pruneRoles } from "../roles.ts";

/**
 * The forms among `nodes` now hold the rows given with them, stacked by their y, each form where
 * its node stands: a field moved to another form or within its own, a projection made, moved or
 * taken away, a known row put elsewhere in its form. A form the guide lacks joins it, with the id
 * and title the canvas gave it (a field dropped on empty canvas is wrapped in one). Of the forms
 * written, those left holding nothing of the user's go.
 */
export function placeRows(nodes: readonly FlowGraphNode[]): Command {
  const forms = nodes.filter((node) => node.kind === "step").map((node) => node.id);
  return {
    name: "placeRows",
    run: (document, guideId) => ofForms(writeFormBoxes(document, nodes, guideId).document, forms),
  };
}

/** Of the forms `ids`, those holding nothing of the user's go (the canvas has tidied them away). */
export function removeEmptyForms(ids: readonly string[]): Command {
  return {
    name: "removeEmptyForms",
    run: (document, guideId) => {
      const guide = findGuide(document, guideId);
      const gone = guide ? throwaways(guide, ids) : [];
      if (gone.length === 0) return ofForms(document, []);
      const removed = gone.reduce((d, id) => deleteForm(d, id, guideId), document);
      return ofForms(updateGuide(removed, guideId, pruneRoles), gone);
    },
  };
}
