// Dragging nodes: rows keep to their form's column while they move, a form takes its decorations
// and edges along, and a drop settles where every row belongs, what is selected, and commits.
import type { Graph, Node } from "@antv/x6";
import { placeIncomingBadge, placePathBadge } from "../badges.ts";
import type { CanvasContext } from "../canvas-context.ts";
import { dataOf, findForm, formIdOf, kindOf, ROW_KINDS } from "../cells.ts";
import { isRouting, rememberStepRefOffset, routeEdges } from "../edge-routing.ts";
import { safeNormalizeGraphState } from "../export-graph.ts";
import { justifyEmbeddedField, nearbyPublishForm, removeEmptyUnnamedForms, removeFormsNotIn } from "../field-placement.ts";
import type { JsonObject } from "../model.ts";
import { execute, withKnownOutcome } from "../../model/commands.ts";
import { change } from "../../model/selection.ts";
import { placeRoleChip } from "../role-chips.ts";
import { formIdOfSelection } from "../selection.ts";
import { dropCommand, formsHolding, settledRows } from "./drop-command.ts";

const FIELD_DRAG_CLASS = "canvas-host-wrap--field-drag";

const DECORATION_KINDS = ["path-badge", "incoming-badge", "role-chip"];

/** While a row is dragged the "New Field" buttons let the pointer through to the forms below. */
class FieldDrag {
  private on = false;
  constructor(private readonly wrapper: HTMLElement) {}
  start(): void {
    if (this.on) return;
    this.on = true;
    this.wrapper.classList.add(FIELD_DRAG_CLASS);
  }
  end(): void {
    this.on = false;
    this.wrapper.classList.remove(FIELD_DRAG_CLASS);
  }
}

function followMove(ctx: CanvasContext, node: Node): void {
  try {
    justifyEmbeddedField(ctx.graph, node);
  } catch (error) {
    console.error("justifyEmbeddedField failed", error);
  }
  if (kindOf(node) !== "step" || isRouting(ctx.graph)) return;
  placePathBadge(ctx.graph, node);
  placeIncomingBadge(ctx.graph, node);
  placeRoleChip(ctx.graph, node);
  routeEdges(ctx.graph);
}

/** What a drop leaves selected: the Publish form a card was dropped on, else the dropped node's form. */
function settledSelection(graph: Graph, noted: { formId?: string; fieldId?: string } | undefined) {
  const first = graph.getSelectedCells().find((c): c is Node => c.isNode());
  if (!first) return { form: formIdOfSelection(graph), field: null };
  if (kindOf(first) !== "field") return { form: formIdOf(first), field: null };
  if (noted && dataOf(first).fieldId === noted.fieldId) return { form: noted.formId, field: null };
  return { form: formIdOf(first), field: dataOf(first).fieldId ?? null };
}

/**
 * Settles every row after `node` was dropped and tidies away the forms left empty; answers what the
 * document gains and what is to be selected.
 */
export function settleDrop(graph: Graph, document: JsonObject, guideId: string | undefined, node: Node) {
  const dropped = kindOf(node) === "field" ? node : undefined;
  const publish = dropped ? nearbyPublishForm(graph, dropped) : undefined;
  const noted = publish && dropped ? { formId: dataOf(publish).logicalId, fieldId: dataOf(dropped).fieldId } : undefined;
  const held = kindOf(node) === "step" ? [] : formsHolding(document, guideId, node);
  safeNormalizeGraphState(graph, document, guideId, dropped);
  const rows = kindOf(node) === "step" ? undefined : settledRows(graph, node, held, noted?.formId);
  const chosen = settledSelection(graph, noted);
  const removed = removeEmptyUnnamedForms(graph, document, guideId);
  const command = dropCommand(node, rows, removed);
  if (!command || !rows) return { command, chosen };
  // A form the keep rule drops that the canvas keeps (an empty Publish form) leaves the canvas too.
  const outcome = execute(document, command, guideId, "canvas");
  removeFormsNotIn(graph, outcome.document, guideId, rows.filter((n) => n.kind === "step").map((n) => n.id));
  return { command: withKnownOutcome(command, document, guideId, outcome), chosen };
}

function dropNode(ctx: CanvasContext, node: Node): void {
  const graph = ctx.graph;
  if (!graph.hasCell(node)) return;
  const p = ctx.props();
  const selectedBefore = ctx.selection.slots.form;
  const { command, chosen } = settleDrop(graph, p.document, p.guideId, node);
  if (chosen.form !== undefined && findForm(graph, chosen.form)) {
    ctx.selection.report([change("form", chosen.form), change("field", chosen.field)]);
    ctx.selection.applyStyles();
  } else if (selectedBefore !== null && !findForm(graph, selectedBefore)) {
    ctx.selection.selectForm(null);
  }
  if (command) ctx.execute(command);
  ctx.overlays().onRedrawn();
}

export function listenToMoving(ctx: CanvasContext): () => void {
  const idle = ctx.loading.whenIdle.bind(ctx.loading);
  const drag = new FieldDrag(ctx.wrapper);
  const graph = ctx.graph;
  graph.on("node:move", ({ node }: { node: Node }) => {
    if (ctx.editable() && ROW_KINDS.includes(kindOf(node) ?? "")) drag.start();
  });
  graph.on("node:change:position", idle(({ node }: { node: Node }) => followMove(ctx, node)));
  // A drop into a form is reported as embedded, then as moved, before the host can pass back the
  // document the first made: the drop is handled once, on its first report.
  let embedded: Node | undefined;
  graph.on("node:moved", ({ node }: { node: Node }) => {
    drag.end();
    const handled = embedded === node;
    embedded = undefined;
    const kind = kindOf(node);
    if (kind === "step-ref") return rememberStepRefOffset(graph, node);
    if (DECORATION_KINDS.includes(kind ?? "")) return;
    if (ctx.loading.busy) return;
    if (!handled) dropNode(ctx, node);
    routeEdges(graph);
  });
  graph.on("node:embedded", ({ node }: { node: Node }) => {
    drag.end();
    if (!ctx.loading.idle) return;
    embedded = node;
    dropNode(ctx, node);
  });
  return () => drag.end();
}
