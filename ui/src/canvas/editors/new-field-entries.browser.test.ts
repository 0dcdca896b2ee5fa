// The New Field buttons are worked out again only for the forms whose cells changed: after random
// edits of generated guides, patched as the canvas patches them, they stand where a look at every
// form puts them.
import { expect, test } from "vitest";
import { canvasState } from "../canvas-state.ts";
import { showFlowGraph } from "../cell-patch.ts";
import { documentToFlowGraph, type JsonObject } from "../model.ts";
import { makeTestGraph } from "../test-graph.ts";
import { execute, moveForm, removeForm, renameForm, restoreDocument } from "../../model/commands.ts";
import { drawnChanges } from "../../model/drawn-changes.ts";
import { formBoxesOf, findGuide, stepId } from "../../model/guide.ts";
import { generatedDocument, seededRandom } from "../../testing/generated-guides.ts";
import { newFieldSpots, updatedSpots, type NewFieldSpot } from "./new-field-entries.ts";

const byForm = (spots: readonly { formId: string }[]) => [...spots].sort((a, b) => a.formId.localeCompare(b.formId));

test.each([1, 2, 3, 4, 5, 6])("after edits of generated guide %i, the buttons stand where a look at every form puts them", (seed) => {
  const { graph, dispose } = makeTestGraph();
  try {
    const random = seededRandom(seed);
    let document = generatedDocument(seed);
    const earlier: JsonObject[] = [document];
    showFlowGraph(graph, documentToFlowGraph(document));
    let spots: readonly NewFieldSpot[] = newFieldSpots(graph);
    let version = canvasState(graph).version;
    for (let step = 0; step < 12; step++) {
      const ids = formBoxesOf(findGuide(document)!).map((box) => stepId(box)!);
      const id = ids[Math.floor(random() * ids.length)]!;
      const commands = [moveForm(id, Math.round(random() * 900), Math.round(random() * 900)), renameForm(id, random() < 0.5 ? "Publish" : `Form ${step}`), removeForm(id), restoreDocument(earlier[0]!)];
      const next = execute(document, commands[Math.floor(random() * commands.length)]!).document;
      showFlowGraph(graph, documentToFlowGraph(next), drawnChanges(document, next).forms);
      document = next;
      earlier.push(document);
      spots = updatedSpots(graph, spots, canvasState(graph).changedSince(version));
      version = canvasState(graph).version;
      expect(byForm(spots), `step ${step}`).toEqual(byForm(newFieldSpots(graph)));
    }
  } finally {
    dispose();
  }
});
