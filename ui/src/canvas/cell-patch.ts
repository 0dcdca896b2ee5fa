// Redrawing by difference: the cells that show a flow graph are compared with the plan a whole load
// of the new model would build, and only the forms, rows and edges that differ are added, removed or
// changed. Ids, z-order and looks come out as a whole load gives them; badges, chips and routing are
// brought up to date afterwards by the same passes that follow a load.
import type { Cell, Edge, Graph, Node } from "@antv/x6";
import { addCells } from "./z-order.ts";
import { planCells, type CellPlan } from "./cell-plan.ts";
import { writeFormTitle, writeRowTexts, edgeLabelText, edgeLabels } from "./cell-text.ts";
import { childNodes, dataOf, findDecoration, formNodes, kindOf, MODEL_KINDS, stepRefChips, type CellData } from "./cells.ts";
import { chipsNaming } from "./edge-pairs.ts";
import { cellId, graphIdPrefix } from "./cell-ids.ts";
import { canvasState } from "./canvas-state.ts";
import { dedupeFlowGraphFields } from "./dedupe-fields.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { noteEveryEdgeRouted, rememberStepRefOffsets, routeEdges } from "./edge-routing.ts";
import { createEdgeCell, createFormCells, createRowNode, edgeData, type EdgeSpec, type FormCells } from "./form-cells.ts";
import { formHeight, rowSize } from "./geometry.ts";
import { layoutForms, loadFlowGraph } from "./load-graph.ts";
import type { FlowGraph } from "./model.ts";
import { keepPlanOrder, PlanPlaces } from "./plan-order.ts";
import { FORM_WIDTH } from "./palette.ts";
import { edgeStyle } from "./styles.ts";

/**
 * Shows `input` on the graph: by difference when the cells show a guide already, else by a whole
 * load. Loose field cards are placed by rules that read the whole canvas, so a model with any loads
 * whole. With `onlyForms`, `input` may be the part of the model those forms give, and `whole` gives
 * the whole model when it is needed. Answers whether any cell changed.
 */
export function showFlowGraph(graph: Graph, input: FlowGraph, onlyForms?: Iterable<string>, whole?: WholeModel): boolean {
  const before = cellChangeCount(graph);
  const patched = onlyForms ? patchForms(graph, input, onlyForms, whole) : patchFlowGraph(graph, input);
  if (!patched) loadFlowGraph(graph, whole ? whole.model() : input);
  return cellChangeCount(graph) !== before;
}

/**
 * Brings the cells of the forms `formIds` (their rows, and the edges that start or end at them) to
 * what a load of `input` gives, and leaves every other cell as it is: an edit costs what it changed.
 * With `whole`, `input` holds only what those forms give (every edge of it joins two forms of the
 * whole model), and `whole` tells the order of every cell. False, with nothing changed, when it cannot.
 */
function patchForms(graph: Graph, input: FlowGraph, formIds: Iterable<string>, whole?: WholeModel): boolean {
  if (formNodes(graph).length === 0) return false;
  const logical = new Set(formIds);
  const prefix = graphIdPrefix(graph);
  const plan = planCells(dedupeFlowGraphFields(input), prefix, whole && (() => true));
  if (plan.loose.length > 0) return false;
  const ids = new Set([...logical].map((id) => cellId(prefix, id)));
  const touches = (source: string, target: string) => ids.has(source) || ids.has(target);
  const part: CellPlan = {
    forms: plan.forms.filter((f) => ids.has(f.form.id)),
    edges: plan.edges.filter((e) => touches(e.source, e.target)),
    loose: [],
  };
  rememberStepRefOffsets(graph, logical);
  removeUnplannedOf(graph, part, ids, logical);
  applyPart(graph, part, () => (whole ? whole.places() : PlanPlaces.ofPlan(plan)), logical);
  return true;
}

/**
 * Brings the cells of `part` to their plan, then puts every cell in `plan`'s order, lays out and
 * routes the edges of the forms in `scope` (every edge without one).
 */
function applyPart(graph: Graph, part: CellPlan, places: () => PlanPlaces, scope?: ReadonlySet<string>): void {
  const added: Cell[] = [];
  const children: [Node, string[]][] = [];
  // Read only when a form has moved.
  let bySource: Map<string, Node[]> | undefined;
  const chipsFrom = (formId: string) => (bySource ??= chipsBySource(graph)).get(formId) ?? [];
  for (const form of part.forms) patchForm(graph, form, chipsFrom, added, children);
  for (const spec of part.edges) patchEdge(graph, spec, added);
  addNewCells(graph, added);
  // Set once the rows are on the graph, so a form never names a child it cannot find.
  for (const [form, ids] of children) form.prop("children", ids);
  keepPlanOrder(graph, places());
  layoutForms(graph, part);
  routeEdges(graph, true, scope);
}

/** Removes the cells of the forms `ids` that `part` no longer plans: rows, the forms, their edges. */
function removeUnplannedOf(graph: Graph, part: CellPlan, ids: ReadonlySet<string>, logical: ReadonlySet<string>): void {
  // Each planned cell with the form it is planned in (none for forms and edges).
  const planned = new Map<string, string | undefined>();
  for (const { form, rows } of part.forms) {
    planned.set(form.id, undefined);
    for (const row of rows) planned.set(row.spec.id, form.id);
  }
  for (const e of part.edges) planned.set(e.id, undefined);
  const gone: Cell[] = [];
  for (const id of ids) {
    const form = graph.getCellById(id);
    if (!form?.isNode()) continue;
    // A row planned in another form is made anew there.
    for (const row of childNodes(form)) if (MODEL_KINDS.includes(kindOf(row) ?? "step") && planned.get(String(row.id)) !== id) gone.push(row);
    if (!planned.has(id)) gone.push(form);
    for (const edge of graph.getConnectedEdges(form)) if (!planned.has(String(edge.id))) gone.push(edge);
  }
  // Edges drawn into a step reference chip are not connected to the form they lead to.
  for (const chip of chipsNaming(graph, logical)) {
    for (const edge of graph.getConnectedEdges(chip)) if (!planned.has(String(edge.id))) gone.push(edge);
  }
  const unique = [...new Set(gone)];
  if (unique.length > 0) graph.removeCells(unique);
}

/** Brings the cells to what a load of `input` would give; false, with nothing changed, when it cannot. */
export function patchFlowGraph(graph: Graph, input: FlowGraph): boolean {
  if (formNodes(graph).length === 0) return false;
  const plan = planCells(dedupeFlowGraphFields(input), graphIdPrefix(graph));
  if (plan.loose.length > 0) return false;
  rememberStepRefOffsets(graph);
  removeUnplanned(graph, plan);
  applyPart(graph, plan, () => PlanPlaces.ofPlan(plan));
  return true;
}

/** The whole model of a guide a patch shows a part of, and the outline that orders its cells. */
export interface WholeModel {
  model(): FlowGraph;
  /** Where the whole model's forms and edges stand, which orders every cell. */
  places(): PlanPlaces;
}

/** How many times any cell has changed: a pass that saw this count can tell that no cell changed since. */
export const cellChangeCount = (graph: Graph): number => canvasState(graph).version;

/**
 * Adds the forms, rows and edges of `input` that the cells lack, with the edges from them to forms
 * already on the canvas, stacks their rows and routes the edges they touch; answers the forms added.
 * No other cell changes, but for the step reference chips of a form that gained another. This is
 * how a large guide grows between the steps of its first load, whose last step puts the cells in
 * order (`settleGrownFlowGraph`, or a redraw by difference when the cells changed meanwhile).
 */
export function growFlowGraph(graph: Graph, input: FlowGraph): Node[] {
  const prefix = graphIdPrefix(graph);
  const plan = planCells(dedupeFlowGraphFields(input), prefix, (formId) => graph.hasCell(cellId(prefix, formId)));
  const added: Cell[] = [];
  const forms: Node[] = [];
  for (const form of plan.forms) {
    if (graph.hasCell(form.form.id)) continue;
    const cells = createFormCells(graph, form);
    forms.push(cells[0]!);
    added.push(...cells);
  }
  for (const spec of plan.edges) if (!graph.hasCell(spec.id)) added.push(createEdgeCell(graph, spec));
  addNewCells(graph, added, false);
  layoutForms(graph, plan);
  // Remembered: the chips of a form that gains another are stacked again, as a load stacks them.
  routeEdges(graph, true, new Set(forms.map((form) => dataOf(form).logicalId ?? "")));
  return forms;
}

/**
 * Ends a load that grew the cells to `input` with nothing else changing them: every cell stands as
 * planned, stacked and routed, with its decorations, so only the order is left, without comparing
 * each cell with the plan.
 */
export function settleGrownFlowGraph(graph: Graph, input: FlowGraph): void {
  const plan = planCells(dedupeFlowGraphFields(input), graphIdPrefix(graph));
  const places = PlanPlaces.ofPlan(plan);
  const tied = formsWithTiedChips(graph);
  if (tied.size > 0) {
    // Those chips stack in the order of their edges on the graph, which only now is the plan's.
    keepPlanOrder(graph, places, true);
    routeEdges(graph, true, tied);
  }
  keepPlanOrder(graph, places.withDecorations(decorationsInLoadOrder(graph, plan, places)), true);
  noteEveryEdgeRouted(graph);
}

/**
 * The forms with two step reference chips that routing tells apart by their edges' order alone: two
 * loops, or two chips naming the same target title.
 */
function formsWithTiedChips(graph: Graph): Set<string> {
  const loops = new Set<string>();
  const titles = new Map<string, string[]>();
  const tied = new Set<string>();
  for (const chip of stepRefChips(graph)) {
    const { sourceLogicalId: source = "", selfRoute, label = "" } = dataOf(chip);
    if (!selfRoute) titles.set(source, [...(titles.get(source) ?? []), label]);
    else if (loops.has(source)) tied.add(source);
    else loops.add(source);
  }
  // A chip to another form names its target's title, which routing compares as here.
  for (const [source, names] of titles) {
    names.sort((a, b) => a.localeCompare(b));
    if (names.some((name, i) => i > 0 && names[i - 1]!.localeCompare(name) === 0)) tied.add(source);
  }
  return tied;
}

/**
 * The decorations in the order a whole load adds them: step reference chips as routing makes them
 * (by the form's first edge into a chip, each stack from the top), then badges and role chips form
 * by form, path badges before incoming badges.
 */
function decorationsInLoadOrder(graph: Graph, plan: CellPlan, places: PlanPlaces): Node[] {
  const stacks = new Map<string, Node[]>();
  for (const chip of stepRefChips(graph)) {
    const source = dataOf(chip).sourceLogicalId ?? "";
    stacks.set(source, [...(stacks.get(source) ?? []), chip]);
  }
  const firstEdge = (chips: Node[]) => Math.min(...chips.map((chip) => places.edgeAt(dataOf(chip).edgeId ?? "") ?? Infinity));
  const byFirstEdge = [...stacks.values()].map((chips) => ({ first: firstEdge(chips), chips })).sort((a, b) => a.first - b.first);
  const order = byFirstEdge.flatMap(({ chips }) => chips.sort((a, b) => a.getPosition().y - b.getPosition().y));
  for (const kind of ["path-badge", "incoming-badge", "role-chip"]) {
    for (const { form } of plan.forms) {
      const decoration = findDecoration(graph, kind, form.data.logicalId);
      if (decoration) order.push(decoration);
    }
  }
  return order;
}

function addNewCells(graph: Graph, added: Cell[], sort = true): void {
  addCells(graph, added, { sort });
  // X6 makes an edge added on its own a child of the form it loops on; a load makes none.
  for (const cell of added) if (cell.isEdge()) cell.getParent()?.unembed(cell);
}

function removeUnplanned(graph: Graph, plan: CellPlan): void {
  const wanted = new Map<string, { shape: string; parent?: string }>();
  for (const { form, rows } of plan.forms) {
    wanted.set(form.id, { shape: "rect" });
    for (const row of rows) wanted.set(row.spec.id, { shape: row.spec.shape, parent: form.id });
  }
  const edges = new Set(plan.edges.map((e) => e.id));
  const gone: Cell[] = [];
  for (const node of graph.getNodes()) {
    if (!MODEL_KINDS.includes(kindOf(node) ?? "step")) continue;
    const want = wanted.get(String(node.id));
    const parent = node.getParent();
    if (!want || want.shape !== node.shape || (want.parent !== undefined && want.parent !== parent?.id)) gone.push(node);
  }
  for (const edge of graph.getEdges()) if (!edges.has(String(edge.id))) gone.push(edge);
  if (gone.length > 0) graph.removeCells(gone);
}

/** Step reference chips by the FormBox id of their source form. */
function chipsBySource(graph: Graph): Map<string, Node[]> {
  const by = new Map<string, Node[]>();
  for (const chip of stepRefChips(graph)) {
    const source = dataOf(chip).sourceLogicalId ?? "";
    by.set(source, [...(by.get(source) ?? []), chip]);
  }
  return by;
}

function patchForm(graph: Graph, plan: FormCells, chipsFrom: (formId: string) => Node[], added: Cell[], children: [Node, string[]][]): void {
  const { form: spec, rows } = plan;
  const existing = graph.getCellById(spec.id);
  if (!existing?.isNode()) {
    added.push(...createFormCells(graph, plan));
    return;
  }
  const form = existing;
  const at = form.getPosition();
  if (at.x !== spec.x || at.y !== spec.y) {
    form.setPosition(spec.x, spec.y);
    // A chip keeps its place beside its form, as it does across a whole load.
    for (const chip of chipsFrom(spec.data.logicalId ?? "")) chip.translate(spec.x - at.x, spec.y - at.y);
  }
  const height = formHeight(spec.rowCount ?? 0);
  const size = form.getSize();
  if (size.width !== FORM_WIDTH || size.height !== height) form.resize(FORM_WIDTH, height);
  writeFormTitle(graph, form, spec.title);
  setData(form, { ...spec.data, kind: "step", label: spec.title });
  for (const row of rows) {
    const cell = graph.getCellById(row.spec.id);
    if (!cell?.isNode()) {
      added.push(createRowNode(graph, row.spec, row, spec.id));
      continue;
    }
    moveTo(cell, row.x, row.y);
    const s = cell.getSize();
    if (s.width !== rowSize.width || s.height !== rowSize.height) cell.resize(rowSize.width, rowSize.height);
    const typeLabel = row.spec.typeLabel ?? "";
    writeRowTexts(graph, cell, row.spec.label, typeLabel);
    setData(cell, { ...row.spec.data, label: row.spec.label, typeLabel });
  }
  const ids = rows.map((row) => row.spec.id);
  const now = childNodes(form).map((c) => String(c.id));
  if (ids.length !== now.length || ids.some((id, i) => id !== now[i])) children.push([form, ids]);
}

function patchEdge(graph: Graph, spec: EdgeSpec, added: Cell[]): void {
  const existing = graph.getCellById(spec.id);
  if (!existing?.isEdge()) {
    added.push(createEdgeCell(graph, spec));
    return;
  }
  const edge: Edge = existing;
  const source = graph.getCellById(spec.source);
  const target = graph.getCellById(spec.target);
  // An edge drawn into a step reference chip still leads to its form; routing settles the chip.
  if (edgeSourceForm(graph, edge) !== source) edge.setSource({ cell: spec.source, port: "right" });
  if (edgeTargetForm(graph, edge) !== target) edge.setTarget({ cell: spec.target, port: "left" });
  if ((dataOf(edge).kind ?? "always") !== spec.edge.kind) edge.setAttrs(edgeStyle(spec.edge.kind));
  const label = spec.edge.label ? spec.edge.label : undefined;
  if (edgeLabelText(edge) !== label) edge.setLabels(edgeLabels(graph, label));
  setData(edge, edgeData(spec.edge));
}

function moveTo(node: Node, x: number, y: number): void {
  const at = node.getPosition();
  if (at.x !== x || at.y !== y) node.setPosition(x, y);
}

const isPresent = (v: unknown) => v !== undefined;

/** Replaces a cell's data record by `want` unless the two hold the same values. */
function setData(cell: Cell, want: CellData): void {
  const have = dataOf(cell) as Record<string, unknown>;
  const wanted = want as Record<string, unknown>;
  const keys = new Set([...Object.keys(have).filter((k) => isPresent(have[k])), ...Object.keys(wanted).filter((k) => isPresent(wanted[k]))]);
  const same = [...keys].every((k) => have[k] === wanted[k] || (typeof have[k] === "object" && JSON.stringify(have[k]) === JSON.stringify(wanted[k])));
  if (!same) cell.setData(want, { overwrite: true });
}
