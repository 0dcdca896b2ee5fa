// Where the rows of forms stand after a drop on the canvas, and the forms it leaves empty.
import { ofForms, removeAll, settleRoles, throwaways, type Command } from "../commands.ts";
import { writeFormBoxes, type FlowGraphNode } from "../flow-graph.ts";
import { findGuide, updateGuide } from "../guide.ts";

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
    run: (document, guideId) => {
      const written = writeFormBoxes(document, nodes, guideId);
      // A form written with a system role it may not have gets a person's role, as normalising gives it.
      return ofForms(written === document ? document : updateGuide(written, guideId, (guide) => settleRoles(guide, forms)), forms);
    },
  };
}

/** Of the forms `ids`, those holding nothing of the user's go (the canvas has tidied them away). */
export function removeEmptyForms(ids: readonly string[]): Command {
  return {
    name: "removeEmptyForms",
    run: (document, guideId) => {
      const guide = findGuide(document, guideId);
      const gone = guide ? throwaways(guide, ids) : [];
      return ofForms(removeAll(document, gone, guideId), gone);
    },
  };
}
