// The flow graph model the canvas draws, and the two conversions between a guide and that model.

import { fieldIndex } from "./fields.ts";
import { dedupeEdges, edgesBetweenForms } from "./flow-edges.ts";
import { defaultFormPosition, isAutoFormLabel, nextUnnamedFormLabel } from "./form-names.ts";
import {
  boxMember,
  FORM_BOX_ALIASES,
  findGuideIndex,
  formBoxIds,
  guidesOf,
  isFormBox,
  stepId,
  stepsOf,
} from "./guide.ts";
import { newUuid } from "./ids.ts";
import {
  cleanKnownRef,
  formRowOrder,
  formRows,
  freshnessOf,
  isSelfRef,
  knownRefKey,
  prefillRowLabel,
  refField,
  showRowLabel,
} from "./known-values.ts";
import { define, hasOwn, isObject, listOf, member, nonEmpty, textOf, textsOf, withKeys } from "./json.ts";
import type { Json, JsonObject } from "./json.ts";
import { clampChoiceBounds, clampJoinAmounts, countIncoming, countOutgoing } from "./path-bounds.ts";
import { addRole, DEFAULT_ROLE, isPublishStep, isUnpublishStep, pruneRoles } from "./roles.ts";
import { trim } from "./text.ts";

export type FlowNodeKind = "step" | "field" | "field-projection" | "known-show" | "known-prefill";

export interface FlowGraphNode {
  id: string;
  kind: FlowNodeKind;
  label: string;
  typeLabel?: string;
  required?: boolean;
  role?: string;
  publish?: boolean;
  unpublish?: boolean;
  fieldIds?: string[];
  parentId?: string;
  x: number;
  y: number;
  known?: JsonObject;
  prefill?: JsonObject;
}

export interface FlowGraphEdge {
  id: string;
  from: string;
  to: string;
  kind: string;
  label?: string;
}

export interface FlowGraph {
  nodes: FlowGraphNode[];
  edges: FlowGraphEdge[];
}

export const ROW_X = 12;
export const ROW_TOP = 36;
export const ROW_PITCH = 36;

export const FIELD_NODE_PREFIX = "field:";
export const fieldNodeId = (fieldId: string) => `${FIELD_NODE_PREFIX}${fieldId}`;
export const projectionNodeId = (formId: string, fieldId: string) => `field-proj:${formId}:${fieldId}`;
export const knownShowNodeId = (formId: string, row: number) => `known-show:${formId}:${row}`;
export const knownPrefillNodeId = (formId: string, target: string, row: number) =>
  `known-prefill:${formId}:${target}:${row}`;
export const edgeId = (from: string, to: string, kind: string) => `e-${from}-${to}-${kind}`;

// The keys a FormBox is written with, in this order.
const WRITTEN_BOX_KEYS = [
  "op",
  "id",
  "label",
  "fields",
  "show",
  "prefill",
  "layoutOrder",
  "role",
  "publish",
  "unpublish",
  "assignmentStrategy",
  "chooseMin",
  "chooseMax",
  "continueAmount",
  "cancelAmount",
  "triggers",
] as const;
const MANAGED_BOX_KEYS = new Set<string>([...WRITTEN_BOX_KEYS, ...Object.values(FORM_BOX_ALIASES).flat()]);

function positionOf(guide: JsonObject, id: string): { x: number; y: number } | undefined {
  const layout = member(guide, "layout");
  const steps = isObject(layout) ? member(layout, "steps") : undefined;
  const point = isObject(steps) ? member(steps, id) : undefined;
  if (!isObject(point)) return undefined;
  const x = member(point, "x");
  const y = member(point, "y");
  return typeof x === "number" && typeof y === "number" ? { x, y } : undefined;
}

function isRequiredField(field: JsonObject | undefined): boolean {
  if (!field) return false;
  if (member(field, "required") === true) return true;
  return listOf(member(field, "rules")).some((rule) => isObject(rule) && member(rule, "rule") === "required");
}

function typeLabelOf(field: JsonObject | undefined, profileLabels: ReadonlyMap<string, string>): string | undefined {
  if (!field) return undefined;
  const uses = textOf(member(field, "uses"));
  if (uses !== undefined) return profileLabels.get(uses) ?? uses;
  const shape = member(field, "shape");
  return isObject(shape) ? textOf(member(shape, "kind")) : undefined;
}

export function documentToFlowGraph(
  document: JsonObject,
  guideId?: string,
  profileLabels: ReadonlyMap<string, string> = new Map(),
): FlowGraph {
  const index = findGuideIndex(document, guideId);
  const guide = index < 0 ? undefined : (guidesOf(document)[index] as JsonObject);
  if (!guide) return { nodes: [], edges: [] };
  const edges = edgesBetweenForms(listOf(member(guide, "edges")), formBoxIds(guide));
  const nodes: FlowGraphNode[] = [];
  const fieldsById = fieldIndex(document);
  const labelOf = (fieldId: string) => textOf(member(fieldsById.get(fieldId) ?? {}, "label"));

  stepsOf(guide).forEach((step, stepIndex) => {
    if (!isFormBox(step)) return;
    const id = stepId(step);
    const nodeId = id ?? `step-${stepIndex}`;
    const kind = {
      label: member(step, "label"),
      role: member(step, "role"),
      publish: member(step, "publish"),
      unpublish: member(step, "unpublish"),
    };
    const publish = isPublishStep(kind);
    const unpublish = id !== undefined ? isUnpublishStep(kind) : kind.unpublish === true;
    const withRows = !(unpublish && id !== undefined);
    const fields = textsOf(member(step, "fields"));
    const position = positionOf(guide, nodeId) ?? defaultFormPosition(stepIndex);
    const node: FlowGraphNode = { id: nodeId, kind: "step", label: textOf(kind.label) ?? nodeId, x: position.x, y: position.y };
    if (typeof kind.role === "string") node.role = kind.role;
    if (publish) node.publish = true;
    node.unpublish = unpublish;
    node.fieldIds = unpublish ? [] : fields;
    nodes.push(node);
    if (!withRows) return;
    let row = 0;
    const rowNode = (fields: Omit<FlowGraphNode, "parentId" | "x" | "y">): FlowGraphNode => {
      const placedRow = fields as FlowGraphNode;
      placedRow.parentId = nodeId;
      placedRow.x = ROW_X;
      placedRow.y = ROW_TOP + ROW_PITCH * row++;
      return placedRow;
    };
    const fieldRow = (fieldId: string) => {
      const def = fieldsById.get(fieldId);
      return { label: labelOf(fieldId) ?? fieldId, typeLabel: typeLabelOf(def, profileLabels), required: isRequiredField(def) };
    };
    if (publish) {
      for (const fieldId of fields) {
        const { typeLabel, ...rest } = fieldRow(fieldId);
        nodes.push(rowNode({ id: projectionNodeId(nodeId, fieldId), kind: "field-projection", ...rest, ...(typeLabel !== undefined ? { typeLabel } : {}) }));
      }
      return;
    }
    const prefills = listOf(member(step, "prefill")).filter(
      (p): p is JsonObject => isObject(p) && trim(textOf(member(p, "target")) ?? "") !== "" && refField(member(p, "from")) !== "",
    );
    const prefilled = new Set(prefills.map((p) => trim(textOf(member(p, "target")) ?? "")));
    const remembered = new Set<string>();
    const showNode = (known: JsonObject, fieldId: string) => {
      remembered.add(knownRefKey(known));
      nodes.push(
        rowNode({
          id: knownShowNodeId(nodeId, row),
          kind: "known-show",
          label: showRowLabel(known, labelOf(fieldId)),
          typeLabel: freshnessOf(known),
          required: false,
          known,
        }),
      );
    };
    for (const formRow of formRows({ fields, show: member(step, "show"), layoutOrder: member(step, "layoutOrder") })) {
      if (formRow.mode === "show") {
        showNode(formRow.known ?? { process: "self", flow: "*", field: formRow.fieldId, freshness: "copied" }, formRow.fieldId);
        continue;
      }
      const { label, typeLabel, required } = fieldRow(formRow.fieldId);
      const shownType = prefilled.has(formRow.fieldId) ? (typeLabel !== undefined ? `${typeLabel} · prefill` : "prefill") : typeLabel;
      nodes.push(
        rowNode({
          id: fieldNodeId(formRow.fieldId),
          kind: "field",
          label,
          ...(shownType !== undefined ? { typeLabel: shownType } : {}),
          required,
        }),
      );
    }
    for (const entry of listOf(member(step, "show"))) {
      if (!isObject(entry) || remembered.has(knownRefKey(entry))) continue;
      if (isSelfRef(entry) && fields.includes(refField(entry))) continue;
      showNode(entry, refField(entry));
    }
    for (const entry of prefills) {
      const target = trim(textOf(member(entry, "target")) ?? "");
      const from = member(entry, "from");
      nodes.push(
        rowNode({
          id: knownPrefillNodeId(nodeId, target, row),
          kind: "known-prefill",
          label: prefillRowLabel(entry, labelOf(target), labelOf(refField(from))),
          typeLabel: freshnessOf(from),
          required: false,
          prefill: entry,
        }),
      );
    }
  });

  return {
    nodes,
    edges: edges.map((edge) => {
      const from = member(edge, "from") as string;
      const to = member(edge, "to") as string;
      const kind = textOf(member(edge, "kind")) ?? "always";
      const label = textOf(member(edge, "label"));
      return { id: edgeId(from, to, kind), from, to, kind, ...(label !== undefined ? { label } : {}) };
    }),
  };
}

interface Row {
  kind: "edit" | "show";
  y: number;
  fieldId: string;
  known?: JsonObject;
}

// Stable sort by y; equal y keeps the given order.
function byY<T extends { y: number }>(items: T[]): T[] {
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => a.item.y - b.item.y || a.index - b.index)
    .map(({ item }) => item);
}

function cleanPrefill(entry: JsonObject | undefined): JsonObject | undefined {
  if (!entry) return undefined;
  const target = trim(textOf(member(entry, "target")) ?? "");
  const from = cleanKnownRef(member(entry, "from"));
  if (target === "" || from.field === "") return undefined;
  const out: JsonObject = { target, from };
  if (member(entry, "onlyIfEmpty") === false) out.onlyIfEmpty = false;
  return out;
}

type StepPoint = { x: number; y: number };
type FieldPlace = { stepId: string; order: number };

interface Built {
  box: JsonObject;
  id: string;
  label: string;
  fieldCount: number;
}

export function flowGraphToDocument(document: JsonObject, graph: FlowGraph, guideId?: string): JsonObject {
  const guideIndex = findGuideIndex(document, guideId);
  if (guideIndex < 0) return document;
  const guide = guidesOf(document)[guideIndex] as JsonObject;

  // A FormBox without an id is drawn as "step-<index>"; finding it under that name keeps its members.
  const existing = new Map<string, JsonObject>();
  stepsOf(guide).forEach((step, index) => {
    const id = stepId(step) ?? `step-${index}`;
    if (isFormBox(step) && !existing.has(id)) existing.set(id, step);
  });
  const stepNodes = graph.nodes.filter((node) => node.kind === "step");
  const stepNodeIds = new Set(stepNodes.map((node) => node.id));
  const childrenOf = new Map<string, FlowGraphNode[]>();
  for (const node of graph.nodes) {
    if (node.kind === "step" || node.parentId === undefined) continue;
    const list = childrenOf.get(node.parentId) ?? [];
    list.push(node);
    childrenOf.set(node.parentId, list);
  }
  const edges = dedupeEdges(
    graph.edges.filter((edge) => edge.from && edge.to).map((edge) => edgeRecord(edge)),
  );

  const edgesFrom = groupBy(edges, "from");
  const edgesTo = groupBy(edges, "to");
  const placed = new Set<string>();
  const stepLayout = new Map<string, StepPoint>();
  const fieldLayout = new Map<string, FieldPlace>();
  const built: Built[] = [];

  for (const node of stepNodes) {
    const old = existing.get(node.id) ?? {};
    const role = node.role ?? textOf(member(old, "role"));
    const eitherFlag = (key: "publish" | "unpublish") => node[key] === true || member(old, key) === true;
    const unpublish = isUnpublishStep({ label: node.label, role, publish: eitherFlag("publish"), unpublish: eitherFlag("unpublish") });
    const publish = isPublishStep({ label: node.label ?? member(old, "label"), role, publish: eitherFlag("publish"), unpublish });
    const children = childrenOf.get(node.id) ?? [];
    let fields: string[] = [];
    let show: Json[] | undefined;
    let prefill: Json[] | undefined;
    let layoutOrder: string[] | undefined;

    if (publish) {
      const prefix = `field-proj:${node.id}:`;
      for (const child of byY(children.filter((c) => c.kind === "field-projection"))) {
        const fieldId = child.id.startsWith(prefix) ? child.id.slice(prefix.length) : "";
        if (fieldId !== "" && !fields.includes(fieldId)) fields.push(fieldId);
      }
    } else if (!unpublish) {
      ({ fields, show, layoutOrder } = collectRows(node.id, children, old, placed, fieldLayout));
      const prefills = byY(children.filter((c) => c.kind === "known-prefill")).flatMap((c) => cleanPrefill(c.prefill) ?? []);
      const oldPrefill = listOf(member(old, "prefill"));
      prefill = prefills.length > 0 ? prefills : nonEmpty(oldPrefill);
    }
    stepLayout.set(node.id, { x: node.x, y: node.y });

    const out = countOutgoing(edgesFrom.get(node.id) ?? [], node.id);
    const bounds =
      out.outCount >= 2
        ? clampChoiceBounds(out.alwaysOutCount, out.outCount, {
            chooseMin: boxMember(old, "chooseMin"),
            chooseMax: boxMember(old, "chooseMax"),
          })
        : undefined;
    const into = countIncoming(edgesTo.get(node.id) ?? [], node.id);
    const amounts =
      into.inCount >= 2
        ? clampJoinAmounts(into.alwaysInCount, into.inCount, {
            continueAmount: boxMember(old, "continueAmount"),
            cancelAmount: boxMember(old, "cancelAmount"),
          })
        : undefined;
    const strategy = publish || unpublish ? undefined : boxMember(old, "assignmentStrategy");
    const written: Record<(typeof WRITTEN_BOX_KEYS)[number], Json | undefined> = {
      op: "collect-fields",
      id: node.id,
      label: node.label,
      fields,
      show,
      prefill,
      layoutOrder,
      role,
      publish: publish ? true : undefined,
      unpublish: unpublish ? true : undefined,
      assignmentStrategy: strategy,
      chooseMin: bounds?.chooseMin,
      chooseMax: bounds?.chooseMax,
      continueAmount: amounts?.continueAmount,
      cancelAmount: amounts?.cancelAmount,
      triggers: nonEmpty(listOf(member(old, "triggers"))),
    };
    built.push({ box: writeBox(written, old), id: node.id, label: node.label, fieldCount: fields.length });
  }

  // A field row outside every FormBox becomes the first row of a FormBox of its own.
  for (const node of graph.nodes) {
    if (node.kind !== "field") continue;
    const fieldId = node.id.startsWith(FIELD_NODE_PREFIX) ? node.id.slice(FIELD_NODE_PREFIX.length) : "";
    if (fieldId === "" || placed.has(fieldId)) continue;
    if (node.parentId !== undefined && stepNodeIds.has(node.parentId)) continue;
    placed.add(fieldId);
    const id = newUuid();
    const label = nextUnnamedFormLabel(built.map((b) => b.label));
    const box: JsonObject = { op: "collect-fields", id, label, fields: [fieldId], layoutOrder: [fieldId], role: DEFAULT_ROLE };
    built.push({ box, id, label, fieldCount: 1 });
    stepLayout.set(id, { x: node.x - ROW_X, y: node.y - ROW_TOP });
    fieldLayout.set(fieldId, { stepId: id, order: 0 });
  }

  const connected = new Set(edges.flatMap((edge) => [edge.from as string, edge.to as string]));
  const kept = built.filter((b) => b.fieldCount > 0 || !isAutoFormLabel(b.label) || connected.has(b.id));
  const keptIds = new Set(kept.map((b) => b.id));
  const otherSteps = stepsOf(guide).filter((step) => !isFormBox(step));

  let next = withKeys(guide, {
    steps: [...kept.map((b) => b.box), ...otherSteps],
    edges: edges.filter((edge) => keptIds.has(edge.from as string) && keptIds.has(edge.to as string)),
    layout: { steps: keptEntries(stepLayout, (id) => keptIds.has(id)), fields: keptEntries(fieldLayout, (_, e) => keptIds.has(e.stepId)) },
  });
  for (const b of kept) {
    const role = textOf(member(b.box, "role"));
    if (role !== undefined && role !== "") next = addRole(next, role);
  }
  next = pruneRoles(next);
  const guides = guidesOf(document).slice();
  guides[guideIndex] = next;
  return withKeys(document, { flowGuides: guides });
}

function keptEntries<T extends JsonObject>(entries: Map<string, T>, keep: (key: string, entry: T) => boolean): JsonObject {
  const out: JsonObject = {};
  for (const [key, entry] of entries) if (keep(key, entry)) define(out, key, entry);
  return out;
}

function groupBy(edges: readonly JsonObject[], end: "from" | "to"): Map<string, JsonObject[]> {
  const groups = new Map<string, JsonObject[]>();
  for (const edge of edges) {
    const id = member(edge, end) as string;
    const group = groups.get(id);
    if (group) group.push(edge);
    else groups.set(id, [edge]);
  }
  return groups;
}

function edgeRecord(edge: FlowGraphEdge): JsonObject {
  const record: JsonObject = { from: edge.from, to: edge.to, kind: edge.kind };
  if (edge.label !== undefined) record.label = edge.label;
  return record;
}

// The written keys in their order, then every key of the existing FormBox the model does not manage.
function writeBox(written: Record<string, Json | undefined>, old: JsonObject): JsonObject {
  const box: JsonObject = {};
  for (const key of WRITTEN_BOX_KEYS) {
    const value = written[key];
    if (value !== undefined) define(box, key, value);
  }
  for (const key of Object.keys(old)) {
    if (!MANAGED_BOX_KEYS.has(key) && !hasOwn(box, key)) define(box, key, old[key] as Json);
  }
  return box;
}

function collectRows(
  formId: string,
  children: FlowGraphNode[],
  old: JsonObject,
  placed: Set<string>,
  fieldLayout: Map<string, FieldPlace>,
): { fields: string[]; show: Json[] | undefined; layoutOrder: string[] | undefined } {
  const rows: Row[] = [];
  for (const child of children) {
    if (child.kind !== "field") continue;
    const fieldId = child.id.startsWith(FIELD_NODE_PREFIX) ? child.id.slice(FIELD_NODE_PREFIX.length) : "";
    if (fieldId !== "") rows.push({ kind: "edit", y: child.y, fieldId });
  }
  for (const child of children) {
    if (child.kind !== "known-show") continue;
    const known = cleanKnownRef(child.known);
    if (known.field !== "") rows.push({ kind: "show", y: child.y, fieldId: known.field, known });
  }
  const fields: string[] = [];
  const taken: JsonObject[] = [];
  const takenKeys = new Set<string>();
  const collected: string[] = [];
  for (const row of byY(rows)) {
    if (row.kind === "edit") {
      if (placed.has(row.fieldId)) continue;
      placed.add(row.fieldId);
      fields.push(row.fieldId);
      collected.push(row.fieldId);
      fieldLayout.set(row.fieldId, { stepId: formId, order: collected.length - 1 });
      continue;
    }
    const known = row.known as JsonObject;
    const key = knownRefKey(known);
    const self = isSelfRef(known);
    if (takenKeys.has(key) || (self && fields.includes(row.fieldId))) continue;
    takenKeys.add(key);
    taken.push(known);
    if (self && !collected.includes(row.fieldId)) collected.push(row.fieldId);
  }
  const oldShow = listOf(member(old, "show"));
  const oldOrder = listOf(member(old, "layoutOrder"));
  if (taken.length === 0 && oldShow.length > 0) {
    const order = oldOrder.length > 0 ? oldOrder : collected;
    const show = nonEmpty<Json>(keptShow(oldShow, fields, order));
    return { fields, show, layoutOrder: formRowOrder(fields, show, order) };
  }
  const show = nonEmpty<Json>(taken);
  return { fields, show, layoutOrder: collected.length > 0 ? collected : formRowOrder(fields, show, oldOrder) };
}

// The existing show list of a FormBox whose graph carried no known rows, in the form a graph of it
// would give back: cleaned, without blank or repeated references or self references to its own
// fields, its rows in row order and the other references after them.
function keptShow(oldShow: readonly Json[], fields: readonly string[], order: readonly Json[]): JsonObject[] {
  const keys = new Set<string>();
  const entries: JsonObject[] = [];
  for (const ref of oldShow) {
    if (!isObject(ref)) continue;
    const clean = cleanKnownRef(ref);
    const key = knownRefKey(clean);
    if (clean.field === "" || keys.has(key) || (isSelfRef(clean) && fields.includes(clean.field))) continue;
    keys.add(key);
    entries.push(clean);
  }
  const rows = formRows({ fields, show: entries, layoutOrder: order }).flatMap((row) => (row.known ? [row.known] : []));
  return [...rows, ...entries.filter((entry) => !rows.includes(entry))];
}
