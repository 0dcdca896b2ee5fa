// Draws every edge either straight from form to form or, when it would run backwards or loop back
// to its own form, into a step reference chip just right of its source form.
import type { Edge, Graph, Node } from "@antv/x6";
import { canvasCache, canvasState } from "./canvas-state.ts";
import { addCells } from "./z-order.ts";
import { drawnChipText, edgeLabelText } from "./cell-text.ts";
import { boxOf, dataOf, findDecoration, findForm, firstLine, formIdOf, patchData, stepRefChips, titleOf } from "./cells.ts";
import { cellId, graphIdPrefix, stripPrefix } from "./cell-ids.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { chipsNaming } from "./edge-pairs.ts";
import { isBackwardBox, stepRefDefaultOffset, stepRefOffsetOf, stepRefPosition, stepRefWidth } from "./geometry.ts";
import { STEP_REF_HEIGHT } from "./palette.ts";
import { stepRefPorts, stepRefStyle } from "./styles.ts";

/** Routing removes and re-attaches edges; edge events it causes are the router's own. */
export const isRouting = (graph: Graph): boolean => canvasState(graph).routingDepth > 0;

export const isBackwardEdge = (source: Node, target: Node): boolean => isBackwardBox(boxOf(source), boxOf(target));

export function rememberStepRefOffset(graph: Graph, chip: Node): void {
  const { sourceLogicalId: source, targetLogicalId: target } = dataOf(chip);
  if (!source || !target) return;
  const form = findForm(graph, source);
  if (!form) return;
  canvasState(graph).stepRefOffsets.set(source, target, stepRefOffsetOf(boxOf(form), chip.getPosition()));
}

/** Notes where the step reference chips stand: those routing the forms in `scope` may draw again, or all. */
export function rememberStepRefOffsets(graph: Graph, scope?: ReadonlySet<string>): void {
  for (const chip of scope ? edgesAround(graph, scope).chips : stepRefChips(graph)) rememberStepRefOffset(graph, chip);
}

/** Attaches an edge's ends, touching only what differs: every change redraws the edge. */
function attach(edge: Edge, source: Node, sourcePort: string, target: Node, targetPort: string): void {
  if (edge.getSourceCellId() !== source.id || edge.getSourcePortId() !== sourcePort) edge.setSource({ cell: source.id, port: sourcePort });
  if (edge.getTargetCellId() !== target.id || edge.getTargetPortId() !== targetPort) edge.setTarget({ cell: target.id, port: targetPort });
  if (edge.getVertices().length > 0) edge.setVertices([]);
}

const attachDirect = (edge: Edge, source: Node, target: Node): void => attach(edge, source, "right", target, "left");

export function removeStepRef(graph: Graph, chip: Node): void {
  for (const edge of graph.getConnectedEdges(chip)) {
    const source = edgeSourceForm(graph, edge);
    const target = edgeTargetForm(graph, edge);
    if (source && target) attachDirect(edge, source, target);
  }
  if (graph.hasCell(chip)) graph.removeCell(chip, { disconnectEdges: true });
}

interface ChipRoute {
  edge: Edge;
  target: Node;
  self: boolean;
}

function chipText(route: ChipRoute, source: Node): string {
  if (route.self) {
    const label = edgeLabelText(route.edge)?.trim();
    if (label) return label;
    return firstLine(titleOf(source)) || "?";
  }
  return firstLine(titleOf(route.target));
}

/** New chips are collected in `created`, with the attachments that must wait until they are added. */
interface NewChips {
  created: Node[];
  attachments: (() => void)[];
}

function drawThroughChips(graph: Graph, source: Node, routes: ChipRoute[], used: Set<Node>, fresh: NewChips): void {
  routes.sort((a, b) => {
    if (a.self !== b.self) return a.self ? -1 : 1;
    // Ties keep the graph's order of edges, whichever edges were asked to be routed.
    const byTitle = firstLine(titleOf(a.target)).localeCompare(firstLine(titleOf(b.target)));
    return byTitle !== 0 ? byTitle : graph.model.collection.indexOf(a.edge) - graph.model.collection.indexOf(b.edge);
  });
  const sourceId = dataOf(source).logicalId ?? "";
  routes.forEach((route, i) => {
    const text = chipText(route, source);
    const width = stepRefWidth(text);
    const targetId = dataOf(route.target).logicalId ?? "";
    const data = { kind: "step-ref", edgeId: String(route.edge.id), sourceLogicalId: sourceId, targetLogicalId: targetId, selfRoute: route.self };
    const offset = canvasState(graph).stepRefOffsets.get(sourceId, targetId) ?? stepRefDefaultOffset(i, routes.length);
    const at = stepRefPosition(boxOf(source), offset);
    const chip = findDecoration(graph, "step-ref", String(route.edge.id));
    if (chip) {
      if (titleOf(chip) !== text) {
        patchData(chip, { label: text });
        chip.attr("label/text", drawnChipText(graph, text, width));
      }
      const size = chip.getSize();
      if (size.width !== width || size.height !== STEP_REF_HEIGHT) chip.resize(width, STEP_REF_HEIGHT);
      // Every attribute write redraws the chip, even one that changes nothing.
      if (chip.attr("body/strokeDasharray") !== "none") chip.attr("body/strokeDasharray", "none");
      patchData(chip, data);
      const now = chip.getPosition();
      if (now.x !== at.x || now.y !== at.y) chip.setPosition(at.x, at.y);
      attach(route.edge, source, "right", chip, "left");
      used.add(chip);
      return;
    }
    const made = graph.createNode({
      id: cellId(graphIdPrefix(graph), `step-ref:${stripPrefix(String(route.edge.id))}`),
      shape: "rect",
      ...at,
      width,
      height: STEP_REF_HEIGHT,
      zIndex: 5,
      attrs: stepRefStyle(drawnChipText(graph, text, width)),
      ports: stepRefPorts(),
      data: { ...data, label: text },
    });
    fresh.created.push(made);
    fresh.attachments.push(() => attach(route.edge, source, "right", made, "left"));
    used.add(made);
  });
}

/** The edges whose routing can change when the forms in `scope` change, and the chips they may use. */
function edgesAround(graph: Graph, scope: ReadonlySet<string>): { edges: Set<Edge>; chips: Set<Node> } {
  const edges = new Set<Edge>();
  const chips = new Set<Node>();
  const forms = [...scope].flatMap((id) => findForm(graph, id) ?? []);
  for (const form of forms) for (const edge of graph.getConnectedEdges(form)) edges.add(edge);
  // An edge drawn into a chip ends at the chip, not at the form it leads to.
  for (const chip of chipsNaming(graph, scope)) chips.add(chip);
  for (const chip of chips) for (const edge of graph.getConnectedEdges(chip)) edges.add(edge);
  // The chips of one form stand in a stack: every edge leaving a form in question is routed again.
  const sources = new Set<Node>();
  for (const edge of edges) {
    const source = edgeSourceForm(graph, edge);
    if (source) sources.add(source);
  }
  for (const source of sources) {
    for (const edge of graph.getConnectedEdges(source, { outgoing: true })) edges.add(edge);
    for (const edge of graph.getConnectedEdges(source)) {
      const chip = edge.getTargetCell();
      if (chip?.isNode() && dataOf(chip).kind === "step-ref") chips.add(chip);
    }
  }
  for (const chip of chipsNaming(graph, [...sources].flatMap((source) => dataOf(source).logicalId ?? []))) {
    const source = findForm(graph, dataOf(chip).sourceLogicalId);
    if (source && sources.has(source)) chips.add(chip);
  }
  for (const chip of chips) for (const edge of graph.getConnectedEdges(chip)) edges.add(edge);
  return { edges, chips };
}

/**
 * Routes the edges that touch the forms in `scope` (and the others leaving the same forms, whose
 * chips stand in one stack); without a scope, those of the forms whose cells changed since the last
 * such routing, or every edge. Chips keep where they were relative to their form, unless
 * `remembered`: the caller noted that before it moved or resized forms, so that chips follow their
 * forms as a load does.
 */
export function routeEdges(graph: Graph, remembered = false, scope?: ReadonlySet<string>): void {
  const state = canvasState(graph);
  if (state.routingDepth > 0) return;
  state.routingDepth++;
  const routed = routedMark(graph);
  try {
    const forms = scope ?? formsChangedSince(graph, routed.at);
    const around = forms ? edgesAround(graph, forms) : undefined;
    // Only the chips routed here can move; the others are noted when a routing reaches them.
    if (!remembered) for (const chip of around ? around.chips : stepRefChips(graph)) rememberStepRefOffset(graph, chip);
    const bySource = new Map<Node, ChipRoute[]>();
    for (const edge of around ? [...around.edges] : graph.getEdges()) {
      if (!graph.hasCell(edge)) continue;
      const source = edgeSourceForm(graph, edge);
      const target = edgeTargetForm(graph, edge);
      if (!source || !target) continue;
      const from = dataOf(source).logicalId;
      const to = dataOf(target).logicalId;
      if (dataOf(edge).fromLogicalId !== from || dataOf(edge).toLogicalId !== to) {
        patchData(edge, { fromLogicalId: from, toLogicalId: to });
      }
      const self = source === target;
      if (self && (dataOf(edge).kind ?? "always") !== "choice") {
        graph.removeCell(edge);
        continue;
      }
      if (self || isBackwardEdge(source, target)) {
        const list = bySource.get(source) ?? [];
        list.push({ edge, target, self });
        bySource.set(source, list);
        continue;
      }
      attachDirect(edge, source, target);
      if (from && to) state.stepRefOffsets.forget(from, to);
      const own = findDecoration(graph, "step-ref", String(edge.id));
      if (own) removeStepRef(graph, own);
    }
    const used = new Set<Node>();
    const fresh: NewChips = { created: [], attachments: [] };
    for (const [source, routes] of bySource) {
      if (graph.hasCell(source)) drawThroughChips(graph, source, routes, used, fresh);
    }
    addCells(graph, fresh.created);
    for (const attachTo of fresh.attachments) attachTo();
    for (const chip of around ? around.chips : stepRefChips(graph)) {
      if (!used.has(chip) && graph.hasCell(chip)) removeStepRef(graph, chip);
    }
    // Routing asked about some forms leaves any other change for the next routing to find.
    if (!scope) routed.at = state.version;
  } finally {
    state.routingDepth--;
  }
}

/** The version at which every edge was last routed: routing asks about the cells changed since. */
const routedMark = (graph: Graph) => canvasCache(graph, "routed", () => ({ at: -1 }));

/** Notes that every edge is routed now, for a caller that routed them all a part at a time. */
export function noteEveryEdgeRouted(graph: Graph): void {
  routedMark(graph).at = canvasState(graph).version;
}

/**
 * The forms of the cells changed since `version`, at either end of a changed edge or chip; none
 * when every cell may have changed.
 */
function formsChangedSince(graph: Graph, version: number): Set<string> | undefined {
  const changed = version < 0 ? "every" : canvasState(graph).changedSince(version);
  if (changed === "every") return undefined;
  const forms = new Set<string>();
  const add = (id: string | undefined) => void (id && forms.add(id));
  for (const cell of changed) {
    const d = dataOf(cell);
    if (cell.isEdge()) {
      add(d.fromLogicalId);
      add(d.toLogicalId);
      // An edge being drawn or just attached may not name its ends yet.
      add(dataOf(edgeSourceForm(graph, cell)).logicalId);
      add(dataOf(edgeTargetForm(graph, cell)).logicalId);
    } else if (d.kind === "step-ref") {
      add(d.sourceLogicalId);
      add(d.targetLogicalId);
    } else if (cell.isNode()) add(d.kind === "step" ? d.logicalId : (d.formId ?? formIdOf(cell)));
  }
  return forms;
}
