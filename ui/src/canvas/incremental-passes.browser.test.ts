// The passes after an edit visit only the forms it changed and their neighbours. After random edits
// on generated guides, made as the canvas's own gestures and as documents from the host, with the
// selection moving between forms, badges, roles and fields, every cell must look as the passes over
// every form leave it: a neighbour left out would keep a stale badge, chip, route or highlight. The
// canvas's lookups of the edges between two forms and of the chips naming a form must answer as a
// look at every edge and chip does.
import type { Cell, Edge, Node } from "@antv/x6";
import { afterEach, expect, test } from "vitest";
import { CanvasController } from "./canvas-controller.ts";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import { canvasState } from "./canvas-state.ts";
import { cellId, graphIdPrefix, stripPrefix } from "./cell-ids.ts";
import { showFlowGraph } from "./cell-patch.ts";
import { dataOf, fieldCards, findForm, formNodes, incomingBadges, pathBadges, roleChips, stepRefChips } from "./cells.ts";
import { syncDecorations } from "./decoration-sync.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { chipsNaming, hasEdgeBetween } from "./edge-pairs.ts";
import { routeEdges } from "./edge-routing.ts";
import { refreshFieldCards } from "./load-graph.ts";
import { createEdgeCell } from "./form-cells.ts";
import { documentToFlowGraph, findGuide, flowGraphToDocument, normalizeFlowGuides, type JsonObject } from "./model.ts";
import { connectForms, edit, execute, moveForm, removeForm, renameForm, restoreDocument, type Command, type Edit } from "../model/commands.ts";
import { findFormBox } from "../model/guide.ts";
import { applySelectionChanges, NO_SELECTION, type Selection } from "../model/selection.ts";
import { generatedDocument, gridGuide, seededRandom } from "../testing/generated-guides.ts";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

let ended: (() => void)[] = [];
afterEach(() => {
  for (const end of ended) end();
  ended = [];
});

/** A canvas under a host that keeps the document and selection and passes them back a turn later, as React does. */
function openCanvas(document: JsonObject) {
  const element = window.document.createElement("div");
  element.style.cssText = "width:900px;height:600px;position:relative";
  window.document.body.appendChild(element);
  let selection: Selection = NO_SELECTION;
  let props: FlowGuideCanvasProps;
  const pass = (next: Partial<FlowGuideCanvasProps>) => {
    props = { ...props, ...next };
    controller.update(props);
  };
  const selectionProps = (s: Selection): Partial<FlowGuideCanvasProps> => ({
    selectedFormId: s.form,
    selectedFieldId: s.field,
    selectedOutgoingBadgeFormId: s.outBadge,
    selectedIncomingBadgeFormId: s.inBadge,
    selectedRole: s.role,
  });
  props = {
    document,
    edgeKind: "always",
    onSelectedFormChange: () => {},
    onChange: (d) => queueMicrotask(() => pass({ document: d })),
    onSelectionChanges: (changes) => {
      selection = applySelectionChanges(selection, changes);
      queueMicrotask(() => pass(selectionProps(selection)));
    },
    ...selectionProps(selection),
  };
  const controller = new CanvasController(element, element, props);
  ended.push(() => {
    controller.dispose();
    element.remove();
  });
  controller.start();
  return {
    controller,
    graph: controller.graph,
    document: () => props.document,
    /** The host's own document, as the Inspector, Delete or undo give it, with the host's command that made it. */
    give: (d: JsonObject, made?: Edit) => pass(made ? { document: d, edit: made } : { document: d }),
    /** The host's command last given, which stays given, as the workspace keeps it. */
    edit: () => props.edit,
    /** The document of the host's command, run on `on`. */
    run: (on: JsonObject, command: Command) => {
      const made = edit(on, command);
      pass({ document: made.outcome.document, edit: made });
    },
    select: (s: Selection) => {
      selection = s;
      pass(selectionProps(s));
    },
    selection: () => selection,
  };
}

type Canvas = ReturnType<typeof openCanvas>;

async function idle(c: Canvas): Promise<void> {
  for (let i = 0; i < 200; i++) {
    await sleep(5);
    if (c.controller.loading.idle) break;
  }
  await sleep(5);
}

const cellKey = (cell: Cell) => stripPrefix(String(cell.id));
const endOf = (end: Edge.TerminalData) => ("cell" in end ? { cell: stripPrefix(String(end.cell)), port: end.port } : end);

/** Every cell's place, size, data, look and ends, by cell id. */
function looks(c: Canvas): unknown {
  const cells = c.graph.getCells().map((cell) => {
    const common = { id: cellKey(cell), data: cell.getData() as unknown, attrs: cell.getAttrs(), z: cell.getZIndex() };
    if (cell.isNode()) return { ...common, at: (cell as Node).getPosition(), size: (cell as Node).getSize() };
    const edge = cell as Edge;
    return { ...common, source: endOf(edge.getSource()), target: endOf(edge.getTarget()), vertices: edge.getVertices(), labels: edge.getLabels() };
  });
  return cells.sort((a, b) => a.id.localeCompare(b.id));
}

/** Runs the passes over every form and edge on the same canvas, which keeps where the user left its chips. */
function wholePasses(c: Canvas): void {
  const state = canvasState(c.graph);
  state.bump();
  showFlowGraph(c.graph, documentToFlowGraph(c.document(), undefined, new Map()));
  routeEdges(c.graph);
  refreshFieldCards(c.graph, c.document(), []);
  syncDecorations(c.graph, c.document(), undefined, c.controller.selection.slots);
  c.controller.selection.restore();
}

/** Every ordered pair of forms with an edge between them, as `ask` answers for each pair. */
function joinedPairs(c: Canvas, ask: (source: Node, target: Node) => boolean): string[] {
  const forms = formNodes(c.graph);
  return forms.flatMap((source) => forms.filter((target) => ask(source, target)).map((target) => `${cellKey(source)} > ${cellKey(target)}`));
}

const scannedJoin = (c: Canvas) => (source: Node, target: Node) =>
  c.graph.getEdges().some((e) => edgeSourceForm(c.graph, e) === source && edgeTargetForm(c.graph, e) === target);

/** The step reference chips naming each form, as `ask` answers for each form. */
const chipsByForm = (c: Canvas, ask: (id: string) => Node[]) => formIds(c).map((id) => [id, ask(id).map(cellKey)]);

const scannedChips = (c: Canvas) => (id: string) =>
  stepRefChips(c.graph).filter((chip) => dataOf(chip).sourceLogicalId === id || dataOf(chip).targetLogicalId === id);

const formIds = (c: Canvas) => formNodes(c.graph).map((f) => dataOf(f).logicalId!);
const inGuide = (c: Canvas, id: string) => findFormBox(findGuide(c.document(), undefined)!, id) !== undefined;

/** One random edit: a gesture on the cells and its command, a document from the host, or a new selection. */
function randomEdit(c: Canvas, random: () => number, step: number, earlier: JsonObject[]): void {
  const ids = formIds(c).filter((id) => inGuide(c, id));
  if (ids.length === 0) return c.give(earlier[0]!);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)]!;
  const id = pick(ids);
  const form = findForm(c.graph, id)!;
  switch (Math.floor(random() * 8)) {
    case 0: {
      // A drag: the form's decorations and edges follow the move, then the drop commits it.
      const at = form.getPosition();
      const [x, y] = [at.x + Math.round(random() * 600) - 300, at.y + Math.round(random() * 400) - 200];
      form.position(x, y, { deep: true });
      c.controller.execute(moveForm(id, x, y));
      return;
    }
    case 1: {
      const to = pick(ids);
      const kind = random() < 0.5 ? "choice" : "always";
      const taken = c.graph.getEdges().some((e) => dataOf(e).fromLogicalId === id && dataOf(e).toLogicalId === to);
      if (to === id || taken) return;
      // The id a read-back gives the edge, which the command's document holds too.
      const logicalId = `e-${id}-${to}-${kind}`;
      const edge = createEdgeCell(c.graph, { id: cellId(graphIdPrefix(c.graph), logicalId), source: String(form.id), target: String(findForm(c.graph, to)!.id), edge: { id: logicalId, from: id, to, kind } });
      c.graph.addEdge(edge);
      routeEdges(c.graph);
      c.controller.execute(connectForms(id, to, kind));
      return;
    }
    case 2:
      return c.give(execute(c.document(), renameForm(id, pick(["Publish", "Unpublish", `Renamed ${step}`, "Zed", "A"]))).document);
    case 3:
      // As Delete does it, or (an edit of a document the canvas no longer shows) a removal run on an earlier one.
      return c.run(random() < 0.7 ? c.document() : pick(earlier), removeForm(id));
    case 4: {
      // An undo of the host's last command, or of the canvas's edits back to an earlier document.
      const told = c.edit();
      return c.give(told && random() < 0.5 ? told.before : execute(c.document(), restoreDocument(pick(earlier))).document);
    }
    default: {
      const badges = [...pathBadges(c.graph), ...incomingBadges(c.graph)];
      const badge = badges.length > 0 ? pick(badges) : undefined;
      const card = fieldCards(c.graph)[0];
      const choices: Selection[] = [
        { ...NO_SELECTION, form: id },
        { ...NO_SELECTION, form: id, field: card ? (dataOf(card).fieldId ?? null) : null },
        badge && dataOf(badge).kind === "path-badge" ? { ...NO_SELECTION, form: dataOf(badge).formId!, outBadge: dataOf(badge).formId! } : NO_SELECTION,
        badge && dataOf(badge).kind === "incoming-badge" ? { ...NO_SELECTION, form: dataOf(badge).formId!, inBadge: dataOf(badge).formId! } : NO_SELECTION,
      ];
      // A role is chosen on its chip, the others by the host (the Inspector, a palette chip).
      if (random() < 0.2) return c.controller.selectRole(String(dataOf(pick(roleChips(c.graph))).role), id);
      return c.select(pick(choices));
    }
  }
}

const guides: [string, number, () => JsonObject][] = [
  ...Array.from({ length: 24 }, (_, i): [string, number, () => JsonObject] => [`generated guide ${i + 1}`, i + 1, () => generatedDocument(i + 1)]),
  ["a grid of 30 forms", 99, () => gridGuide(30)],
];

/** The document with a stored place for every form: a form without one is placed by its order, which a removal shifts. */
function placed(document: JsonObject): JsonObject {
  const normal = normalizeFlowGuides(document);
  return flowGraphToDocument(normal, documentToFlowGraph(normal));
}

test.each(guides)("after edits on %s, every cell looks as the passes over every form leave it", async (_, seed, make) => {
  const c = openCanvas(placed(make()));
  await idle(c);
  const random = seededRandom(seed * 7919);
  const earlier = [c.document()];
  const pairsRight = (when: string) => {
    expect(joinedPairs(c, (source, target) => hasEdgeBetween(c.graph, source, target)), `joined forms ${when}`).toEqual(joinedPairs(c, scannedJoin(c)));
    expect(chipsByForm(c, (id) => chipsNaming(c.graph, [id])), `chips ${when}`).toEqual(chipsByForm(c, scannedChips(c)));
  };
  for (let step = 0; step < 10; step++) {
    // Asked before the edit too, the lookup follows the edit's changes rather than starting afresh.
    pairsRight(`before edit ${step}`);
    randomEdit(c, random, step, earlier);
    await idle(c);
    earlier.push(c.document());
    pairsRight(`after edit ${step}`);
    const patched = looks(c);
    wholePasses(c);
    await idle(c);
    expect(looks(c), `after edit ${step}`).toEqual(patched);
  }
});

test("choosing a role changes no chip's cell but the pressed one's, however many forms have the role", async () => {
  const c = openCanvas(gridGuide(60));
  await idle(c);
  const restyled: string[] = [];
  c.graph.on("cell:change:attrs", ({ cell }: { cell: Cell }) => void (dataOf(cell).kind === "role-chip" && restyled.push(cellKey(cell))));
  c.select({ ...NO_SELECTION, role: "Starter" });
  await idle(c);
  c.controller.selectRole("Starter", "form-1");
  await idle(c);
  c.select({ ...NO_SELECTION, role: "Clerk" });
  await idle(c);
  c.select(NO_SELECTION);
  await idle(c);
  // The pressed chip is drawn as the primary one, then plain again.
  expect(restyled).toEqual(["role-chip:form-1", "role-chip:form-1"]);
});

test("a form dragged behind another's source joins the stack of chips that source already has", async () => {
  const box = (id: string) => ({ op: "collect-fields", id, label: id, fields: [], role: "Starter" });
  const c = openCanvas({
    id: "stack",
    fields: [],
    flowGuides: [
      {
        id: "main",
        roles: ["Starter"],
        steps: [box("A"), box("S"), box("B")],
        edges: [
          { from: "A", to: "S", kind: "always" },
          { from: "S", to: "A", kind: "choice" },
          { from: "S", to: "B", kind: "choice" },
        ],
        layout: { steps: { A: { x: 80, y: 80 }, S: { x: 800, y: 80 }, B: { x: 1200, y: 80 } } },
      },
    ],
  });
  await idle(c);
  findForm(c.graph, "B")!.position(400, 300, { deep: true });
  c.controller.execute(moveForm("B", 400, 300));
  await idle(c);
  const patched = looks(c);
  wholePasses(c);
  await idle(c);
  expect(looks(c)).toEqual(patched);
});

// A field listed by two forms has its row in the first: an edit of either decides where the row goes.
test("a field listed by two forms keeps its row where a whole redraw puts it, through host edits of either form", async () => {
  const box = (id: string) => ({ op: "collect-fields", id, label: id.toUpperCase(), fields: ["x"], role: "Starter" });
  const start: JsonObject = {
    id: "shared",
    fields: [{ fieldId: "x", label: "X", shape: { kind: "string" } }],
    flowGuides: [{ id: "main", roles: ["Starter"], steps: [box("a"), box("b"), box("c")], edges: [], layout: { steps: { a: { x: 80, y: 80 }, b: { x: 480, y: 80 }, c: { x: 880, y: 80 } } } }],
  };
  const c = openCanvas(start);
  await idle(c);
  for (const edit of [renameForm("b", "Second"), removeForm("a"), renameForm("c", "Third")]) {
    c.give(execute(c.document(), edit).document);
    await idle(c);
    const patched = looks(c);
    wholePasses(c);
    await idle(c);
    expect(looks(c), edit.name).toEqual(patched);
  }
});
