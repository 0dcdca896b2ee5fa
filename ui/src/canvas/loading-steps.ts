// A large guide drawn on a new canvas is shown in steps, the forms nearest the middle of the view
// first: the view shows its part of the guide at once, and the page keeps drawing frames while the
// rest is added. Each step is a larger part of the same guide, shown by the redraw by difference
// that follows every edit, so the last step leaves the cells exactly as a whole load does.
import { formHeight } from "./geometry.ts";
import type { FlowGraph, FlowGraphNode } from "./model.ts";
import { FORM_WIDTH } from "./palette.ts";

/** Guides of up to this many forms are drawn in one step. */
export const ONE_STEP_FORMS = 150;
/** The forms each later step adds: a step takes well under a frame budget of 200 ms. */
export const FORMS_PER_STEP = 50;

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

const isForm = (node: FlowGraphNode) => node.kind === "step";

/** The box around every form of `model`, or undefined when it has none. */
export function formsBox(model: FlowGraph): Area | undefined {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  const rows = rowCounts(model);
  for (const node of model.nodes) {
    if (!isForm(node)) continue;
    left = Math.min(left, node.x);
    top = Math.min(top, node.y);
    right = Math.max(right, node.x + FORM_WIDTH);
    bottom = Math.max(bottom, node.y + formHeight(rows.get(node.id) ?? 0));
  }
  return left === Infinity ? undefined : { x: left, y: top, width: right - left, height: bottom - top };
}

function rowCounts(model: FlowGraph): Map<string, number> {
  const counts = new Map<string, number>();
  for (const node of model.nodes) if (node.parentId !== undefined) counts.set(node.parentId, (counts.get(node.parentId) ?? 0) + 1);
  return counts;
}

/**
 * The growing parts of `model` to show one after the other, the first holding the forms that meet
 * `first`; the last is `model` itself. A small guide, or one with a field card outside every form
 * (whose place depends on the whole canvas), is one step.
 */
export function loadingSteps(model: FlowGraph, first: Area): FlowGraph[] {
  const forms = model.nodes.filter(isForm);
  const loose = model.nodes.some((node) => !isForm(node) && node.parentId === undefined);
  if (forms.length <= ONE_STEP_FORMS || loose) return [model];
  const rows = rowCounts(model);
  const centre = { x: first.x + first.width / 2, y: first.y + first.height / 2 };
  const distance = (node: FlowGraphNode) => Math.hypot(node.x + FORM_WIDTH / 2 - centre.x, node.y - centre.y);
  const meets = (node: FlowGraphNode) =>
    node.x < first.x + first.width && node.x + FORM_WIDTH > first.x && node.y < first.y + first.height && node.y + formHeight(rows.get(node.id) ?? 0) > first.y;
  // Every form the area meets, then the others nearest first.
  const seen = forms.filter(meets);
  const order = [...seen, ...forms.filter((node) => !meets(node)).sort((a, b) => distance(a) - distance(b))];
  const steps: FlowGraph[] = [];
  for (let count = Math.max(1, seen.length); count < order.length; count += FORMS_PER_STEP) {
    steps.push(partOf(model, new Set(order.slice(0, count).map((node) => node.id))));
  }
  steps.push(model);
  return steps;
}

/** The forms of `ids` with their rows, and the edges between them, in the model's order. */
function partOf(model: FlowGraph, ids: ReadonlySet<string>): FlowGraph {
  return {
    nodes: model.nodes.filter((node) => ids.has(node.id) || (node.parentId !== undefined && ids.has(node.parentId))),
    edges: model.edges.filter((edge) => ids.has(edge.from) && ids.has(edge.to)),
  };
}
