// The rules every edit's outcome keeps, whatever the edit: its guides in normal form, and every form
// where the canvas drew it (a form at the default place of its step index stays there when the edit
// moves it in the list of steps). A commit of the canvas also writes the forms it changed as reading
// the canvas back writes them: their bounds and join amounts in line with their paths, their field
// places, the shape of a Publish or Unpublish step, the keep rule. An edit is only the change it
// means; these are kept here.
import { drawnChanges, type Changed } from "./drawn-changes.ts";
import { edgesByEnd, guideEdgesAt } from "./flow-edges.ts";
import { documentToFlowGraph, pathBoundsOf, writeFormBoxes } from "./flow-graph.ts";
import { boxMember, findGuide, isFormBox, stepId, stepsOf, updateGuide, withBoxMember } from "./guide.ts";
import { define, differingStretch, hasOwn, isObject, member, sameJsonText, withKeys, type Json, type JsonObject } from "./json.ts";
import { defaultFormPosition } from "./form-names.ts";
import { normalizeFlowGuidesFrom } from "./normalize.ts";

/**
 * `made`, an edit's document made from `before` (in normal form), with the rules kept (those of a
 * canvas commit with `readBack`), and the forms and fields whose drawing differs from `before`'s.
 */
export function keepRules(before: JsonObject, made: JsonObject, guideId: string | undefined, readBack: boolean): { document: JsonObject; changed: Changed } {
  const placed = (document: JsonObject) => updateGuide(document, guideId, (guide) => keepDrawnPlaces(findGuide(before, guideId), guide));
  const normal = placed(normalFormOf(before, made, guideId));
  const touched = drawnChanges(before, normal, guideId);
  if (!readBack || touched.forms.length === 0) return { document: normal, changed: touched };
  // The forms drawn otherwise are written as the canvas would read them back, which may tidy one away.
  const forms = new Set(touched.forms);
  const part = documentToFlowGraph(normal, guideId, NO_LABELS, forms);
  const written = writeFormBoxes(normal, part.nodes, guideId);
  const document = written === normal ? normal : placed(normalFormOf(normal, written, guideId));
  return { document, changed: document === normal ? touched : drawnChanges(before, document, guideId) };
}

// Type labels are drawn, not written.
const NO_LABELS: ReadonlyMap<string, string> = new Map();

/** The document in normal form: the very one when normalising leaves its guides saying the same. */
function normalFormOf(before: JsonObject, made: JsonObject, guideId: string | undefined): JsonObject {
  const normal = normalizeFlowGuidesFrom(before, made, guideId);
  return normal === made || sameJsonText(normal.flowGuides, made.flowGuides) ? made : normal;
}

/**
 * The guide with each FormBox that stood at the default place of its step index in `was`, and now
 * stands at another index, stored at that place: removing a form does not move the forms after it.
 */
function keepDrawnPlaces(was: JsonObject | undefined, guide: JsonObject): JsonObject {
  const [before, after] = [was ? stepsOf(was) : [], stepsOf(guide)];
  if (!was || before === after) return guide;
  const stretch = differingStretch(before, after);
  const oldIndex = new Map<string, number>();
  stretch.was.forEach((step, i) => {
    const id = isFormBox(step) ? stepId(step) : undefined;
    if (id !== undefined && !oldIndex.has(id)) oldIndex.set(id, stretch.start + i);
  });
  const shift = after.length - before.length;
  const [placesWere, placesAre] = [storedPlaces(was), storedPlaces(guide)];
  let pinned: JsonObject | undefined;
  // Past the stretch the steps keep their indices unless the count changed.
  const end = shift === 0 ? stretch.start + stretch.is.length : after.length;
  for (let index = stretch.start; index < end; index++) {
    const step = after[index];
    const id = isFormBox(step) ? stepId(step) : undefined;
    if (id === undefined || hasOwn(placesAre, id) || hasOwn(placesWere, id)) continue;
    const inStretch = index < stretch.start + stretch.is.length;
    const was = inStretch ? oldIndex.get(id) : index - shift;
    if (was === undefined || was === index) continue;
    define((pinned ??= { ...placesAre }), id, defaultFormPosition(was));
  }
  if (!pinned) return guide;
  const layout = member(guide, "layout");
  return withKeys(guide, { layout: isObject(layout) ? withKeys(layout, { steps: pinned }) : { steps: pinned, fields: {} } });
}

function storedPlaces(guide: JsonObject): JsonObject {
  const layout = member(guide, "layout");
  const steps = isObject(layout) ? member(layout, "steps") : undefined;
  return isObject(steps) ? steps : {};
}

/** The bounds and amounts of the forms `ids` brought in line with the paths they now have. */
export function rebound(guide: JsonObject, ids: ReadonlySet<string>): JsonObject {
  // An edit changes a form or two of a large guide: one pass finds them, and only their edges are read.
  const steps = stepsOf(guide);
  const places: number[] = [];
  steps.forEach((step, place) => {
    const id = isFormBox(step) ? stepId(step) : undefined;
    if (id !== undefined && ids.has(id)) places.push(place);
  });
  const edges = guideEdgesAt(guide, ids);
  const from = edgesByEnd(edges, "from");
  const to = edgesByEnd(edges, "to");
  let next: Json[] | undefined;
  for (const place of places) {
    const step = steps[place] as JsonObject;
    const id = stepId(step)!;
    let box = step;
    for (const [name, value] of Object.entries(pathBoundsOf(from.get(id) ?? [], to.get(id) ?? [], id, step))) {
      if (boxMember(box, name) !== value) box = withBoxMember(box, name, value);
    }
    if (box !== step) (next ??= steps.slice())[place] = box;
  }
  return next ? withKeys(guide, { steps: next }) : guide;
}
