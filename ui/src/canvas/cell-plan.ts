// What a load of a flow graph model puts on the canvas: every form with its stacked rows, every
// edge between two of them, and the loose field cards. The whole load and the redraw by difference
// both build from this plan, so the two cannot disagree on what the canvas shows.
import { cellId } from "./cell-ids.ts";
import { dedupeFlowGraphFields } from "./dedupe-fields.ts";
import type { EdgeSpec, FormCells, RowSpec } from "./form-cells.ts";
import { rowOffset } from "./geometry.ts";
import { isPublishStep, isUnpublishStep, type FlowGraph, type FlowGraphNode } from "./model.ts";

const withoutPrefix = (id: string, prefix: string): string => (id.startsWith(prefix) ? id.slice(prefix.length) : id);

function knownFieldOf(node: FlowGraphNode): string | undefined {
  if (typeof node.known?.field === "string") return node.known.field;
  if (typeof node.prefill?.target === "string") return node.prefill.target;
  return undefined;
}

const byModelY = (a: FlowGraphNode, b: FlowGraphNode) => a.y - b.y;

export function rowSpec(prefix: string, n: FlowGraphNode): RowSpec {
  const base = { id: cellId(prefix, n.id), label: n.label, typeLabel: n.typeLabel };
  switch (n.kind) {
    case "field-projection":
      return {
        ...base,
        shape: "field-projection",
        data: { kind: n.kind, logicalId: n.id, fieldId: withoutPrefix(n.id, `field-proj:${n.parentId}:`), required: n.required === true },
      };
    case "known-show":
    case "known-prefill":
      return {
        ...base,
        shape: n.kind,
        data: { kind: n.kind, logicalId: n.id, fieldId: knownFieldOf(n), known: n.known, prefill: n.prefill, required: false },
      };
    default:
      return { ...base, shape: "field-card", data: { kind: "field", logicalId: n.id, fieldId: withoutPrefix(n.id, "field:"), required: n.required === true } };
  }
}

interface Grouped {
  node: FlowGraphNode;
  publish: boolean;
  unpublish: boolean;
  cards: FlowGraphNode[];
  projections: FlowGraphNode[];
  known: FlowGraphNode[];
}

/**
 * How many rows a form is high: a Publish form counts its projections alone; any other its cards
 * and known rows, and a blank row more when it holds known rows and no card.
 */
function rowCountOf(plan: Grouped): number {
  if (plan.publish) return plan.projections.length;
  const extra = plan.cards.length === 0 && plan.known.length > 0 ? 1 : 0;
  return plan.cards.length + plan.known.length + extra;
}

/** The stacked rows of a form, in the order the row layout would give them. */
function stackedRows(plan: Grouped): FlowGraphNode[] {
  if (plan.publish) return [...[...plan.projections].sort(byModelY), ...plan.cards, ...plan.known];
  const cards = [...plan.cards].sort(byModelY);
  // The model's y orders all rows of a form together, cards and known rows alike.
  return plan.known.length > 0 ? [...cards, ...plan.known].sort(byModelY) : cards;
}

/** The forms of a model with the nodes they hold, and the field cards outside every form. */
function groupForms(model: FlowGraph): { groups: Map<string, Grouped>; loose: FlowGraphNode[] } {
  const groups = new Map<string, Grouped>();
  for (const n of model.nodes) {
    if (n.kind !== "step") continue;
    const publish = isPublishStep({ label: n.label, role: n.role, publish: n.publish, unpublish: n.unpublish });
    const unpublish = !publish && isUnpublishStep({ label: n.label, role: n.role, unpublish: n.unpublish });
    groups.set(n.id, { node: n, publish, unpublish, cards: [], projections: [], known: [] });
  }
  const loose: FlowGraphNode[] = [];
  for (const n of model.nodes) {
    if (n.kind === "step") continue;
    const group = n.parentId !== undefined ? groups.get(n.parentId) : undefined;
    if (n.kind === "field") (group ? group.cards : loose).push(n);
    else if (!group) continue;
    else if (n.kind === "field-projection") group.projections.push(n);
    else group.known.push(n);
  }
  return { groups, loose };
}

/** How many rows high a load draws each form of `model`, by form id. */
export function formRowCounts(model: FlowGraph): Map<string, number> {
  const counts = new Map<string, number>();
  for (const [id, group] of groupForms(dedupeFlowGraphFields(model)).groups) counts.set(id, rowCountOf(group));
  return counts;
}

export interface CellPlan {
  forms: FormCells[];
  edges: EdgeSpec[];
  /** Field cards whose form is not on the canvas, at their model place. */
  loose: { spec: RowSpec; x: number; y: number }[];
}

/**
 * The plan of a model whose fields are deduplicated, with cell ids under `prefix`. An edge is
 * planned when both its forms are; with `drawn`, also when a form it reaches is not in the model
 * but already on the canvas (the model is then a part added to what the canvas shows).
 */
export function planCells(model: FlowGraph, prefix: string, drawn?: (formId: string) => boolean): CellPlan {
  const { groups, loose } = groupForms(model);
  const forms: FormCells[] = [];
  const formIds = new Map<string, string>();
  for (const group of groups.values()) {
    const n = group.node;
    const rows = stackedRows(group);
    const rowCount = rowCountOf(group);
    const id = cellId(prefix, n.id);
    formIds.set(n.id, id);
    forms.push({
      form: {
        id,
        x: n.x,
        y: n.y,
        rowCount,
        title: n.label,
        publishLook: group.publish || group.unpublish,
        data: { logicalId: n.id, role: n.role, publish: group.publish || n.publish === true, unpublish: group.unpublish || n.unpublish === true },
      },
      publish: group.publish,
      rows: rows.map((row, i) => ({ spec: rowSpec(prefix, row), x: n.x + rowOffset(i).x, y: n.y + rowOffset(i).y })),
    });
  }
  const edges: EdgeSpec[] = [];
  const formCell = (formId: string) => formIds.get(formId) ?? (drawn?.(formId) ? cellId(prefix, formId) : undefined);
  for (const e of model.edges) {
    const source = formCell(e.from);
    const target = formCell(e.to);
    if (source !== undefined && target !== undefined) edges.push({ id: cellId(prefix, e.id), source, target, edge: e });
  }
  return { forms, edges, loose: loose.map((n) => ({ spec: rowSpec(prefix, n), x: n.x, y: n.y })) };
}
