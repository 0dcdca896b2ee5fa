// The flow graph model the canvas draws, and the two conversions between a guide and that model.

import { fieldIndex, type FieldIndex } from "./fields.ts";
import { dedupeEdges, edgesAt, edgesBetweenForms, edgesByEnd, endsOf, guideEdgesAt, joinsTwoOf } from "./flow-edges.ts";
import { formsToRemove, holdsNothingOfTheUser } from "./empty-forms.ts";
import { defaultFormPosition, nextUnnamedFormLabel } from "./form-names.ts";
import {
  boxMember,
  FORM_BOX_ALIASES,
  findGuide,
  findGuideIndex,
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
import { define, differingStretch, hasOwn, isObject, listOf, member, nonEmpty, sameJsonText, textOf, textsOf, withKeys } from "./json.ts";
import type { Json, JsonObject, OwnKeys } from "./json.ts";
import { clampChoiceBounds, clampJoinAmounts, countIncoming, countOutgoing } from "./path-bounds.ts";
import { addRole, DEFAULT_ROLE, isPublishStep, isUnpublishStep, pruneRoles, stepKindOf } from "./roles.ts";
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
const ROW_ID_PREFIXES = [FIELD_NODE_PREFIX, "field-proj:", "known-show:", "known-prefill:"];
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

interface GraphContext {
  guide: JsonObject;
  fieldsById: FieldIndex;
  profileLabels: ReadonlyMap<string, string>;
  nodes: FlowGraphNode[];
}

/**
 * The flow graph model of one guide. With `onlyForms`, the part of it those forms (by node id)
 * give: their step nodes, their rows, and the edges with an end at one of them. `fields` looks up
 * the document's fields.
 */
export function documentToFlowGraph(
  document: JsonObject,
  guideId?: string,
  profileLabels: ReadonlyMap<string, string> = new Map(),
  onlyForms?: ReadonlySet<string>,
  fields: FieldIndex = fieldIndex(document),
): FlowGraph {
  const index = findGuideIndex(document, guideId);
  const guide = index < 0 ? undefined : (guidesOf(document)[index] as JsonObject);
  if (!guide) return { nodes: [], edges: [] };
  const context: GraphContext = { guide, fieldsById: fields, profileLabels, nodes: [] };
  // Edges are merged by the pair they join, so those of a pair with an end in the part are merged alike.
  const listed = onlyForms ? edgesAt(guide, onlyForms) : listOf(member(guide, "edges"));
  // Of a part, only the forms its edges reach are asked whether they are FormBoxes.
  const reached = onlyForms && endsOf(listed);
  const boxIds: string[] = [];
  stepsOf(guide).forEach((step, stepIndex) => {
    if (!isFormBox(step)) return;
    const id = stepId(step);
    if (id !== undefined && (!reached || reached.has(id))) boxIds.push(id);
    if (!onlyForms || onlyForms.has(formNodeId(step, stepIndex))) addFormBox(context, step, stepIndex);
  });
  const edges = edgesBetweenForms(listed, boxIds);
  return { nodes: context.nodes, edges: edges.map(graphEdge) };
}

export interface FlowGraphOutline {
  /** The step node ids, in step order. */
  readonly forms: readonly string[];
  /** The edge ids, in edge order. */
  readonly edges: readonly string[];
}

/** What orders the whole conversion's cells, without its rows: the step node ids and the edge ids. */
export function flowGraphOutline(document: JsonObject, guideId?: string): FlowGraphOutline {
  const guide = findGuide(document, guideId);
  if (!guide) return { forms: [], edges: [] };
  const { forms, boxIds } = formIdsOf(guide);
  return { forms, edges: edgesBetweenForms(listOf(member(guide, "edges")), boxIds).map((edge) => graphEdge(edge).id) };
}

/** The step node ids of a guide's FormBoxes, in step order, and the ids the FormBoxes give themselves. */
function formIdsOf(guide: JsonObject): { forms: string[]; boxIds: string[] } {
  const forms: string[] = [];
  const boxIds: string[] = [];
  stepsOf(guide).forEach((step, stepIndex) => {
    if (!isFormBox(step)) return;
    forms.push(formNodeId(step, stepIndex));
    const id = stepId(step);
    if (id !== undefined) boxIds.push(id);
  });
  return { forms, boxIds };
}

/**
 * The outline of `guide` told from `outline`, that of `shown`: the edges `shown` lists at the same
 * place from either end keep their ids, and only the others are named anew. Both guides are in
 * normal form, where every edge joins two forms and no two join the same pair, so that an outline
 * names every edge; undefined when either is not.
 */
export function outlineAfter(shown: JsonObject, outline: FlowGraphOutline, guide: JsonObject): FlowGraphOutline | undefined {
  const [was, is] = [listOf(member(shown, "edges")), listOf(member(guide, "edges"))];
  if (was.length !== outline.edges.length) return undefined;
  const { forms, boxIds: listed } = formIdsOf(guide);
  const boxIds = new Set(listed);
  const stretch = differingStretch(was, is);
  // An edge of `shown` keeps its id, which tells what it says, wherever the stretch moved it.
  const kept = new Map<Json, string>();
  stretch.was.forEach((edge, k) => kept.set(edge, outline.edges[stretch.start + k]!));
  // The edges `shown` holds join its forms: while every one of them stays, only the others can fail to.
  const lost = outline.forms.some((id) => !boxIds.has(id));
  if (!(lost ? is : stretch.is.filter((edge) => !kept.has(edge))).every((edge) => joinsTwoOf(edge, boxIds))) return undefined;
  const named = stretch.is.map((edge) => kept.get(edge) ?? graphEdge(edge as JsonObject).id);
  return { forms, edges: [...outline.edges.slice(0, stretch.start), ...named, ...outline.edges.slice(stretch.start + stretch.was.length)] };
}

/**
 * Whether two guides have one outline: the very same edges, and FormBoxes of the same ids in the same
 * places (a rename or a move of a form keeps it).
 */
export function sameOutline(a: JsonObject | undefined, b: JsonObject | undefined): boolean {
  if (!a || !b || member(a, "edges") !== member(b, "edges")) return false;
  const [was, is] = [stepsOf(a), stepsOf(b)];
  return was.length === is.length && was.every((step, i) => step === is[i] || (isFormBox(step) === isFormBox(is[i]) && stepId(step) === stepId(is[i])));
}

const formNodeId = (step: JsonObject, stepIndex: number) => stepId(step) ?? `step-${stepIndex}`;

/**
 * The node ids of the forms drawing a field row of each field. Only the first form of a field
 * draws its row (the canvas holds one row per id), so a form shares its rows' fate with the others
 * listed for the same field; a FormBox whose id looks like a row's cannot be told apart from one.
 * With `only`, of those fields alone.
 */
export function fieldRowForms(document: JsonObject, guideId?: string, only?: ReadonlySet<string>): { byField: Map<string, string[]>; ambiguous: boolean } {
  const byField = new Map<string, string[]>();
  const guide = findGuide(document, guideId);
  let ambiguous = false;
  (guide ? stepsOf(guide) : []).forEach((step, stepIndex) => {
    if (!isFormBox(step)) return;
    const id = stepId(step);
    if (id !== undefined && ROW_ID_PREFIXES.some((prefix) => id.startsWith(prefix))) ambiguous = true;
    const fields = fieldsAmong((step as OwnKeys).fields, only);
    if (fields.length === 0) return;
    const kind = stepKindOf(step);
    // As in addFormBox: a Publish step projects its fields, an Unpublish step with an id has no rows.
    if (isPublishStep(kind) || (id !== undefined && isUnpublishStep(kind))) return;
    for (const fieldId of fields) {
      const forms = byField.get(fieldId);
      if (forms) forms.push(formNodeId(step, stepIndex));
      else byField.set(fieldId, [formNodeId(step, stepIndex)]);
    }
  });
  return { byField, ambiguous };
}

// The field ids a FormBox lists, of those `only` names: asked of every form of a large guide for a
// field or two, so a form listing neither costs no copy.
function fieldsAmong(listed: Json | undefined, only: ReadonlySet<string> | undefined): string[] {
  if (!only) return textsOf(listed);
  if (!Array.isArray(listed) || !listed.some((fieldId) => typeof fieldId === "string" && only.has(fieldId))) return [];
  return listed.filter((fieldId): fieldId is string => typeof fieldId === "string" && only.has(fieldId));
}

function graphEdge(edge: JsonObject): FlowGraphEdge {
  const from = member(edge, "from") as string;
  const to = member(edge, "to") as string;
  const kind = textOf(member(edge, "kind")) ?? "always";
  const out: FlowGraphEdge = { id: edgeId(from, to, kind), from, to, kind };
  const label = textOf(member(edge, "label"));
  if (label !== undefined) out.label = label;
  return out;
}

function addFormBox(context: GraphContext, step: JsonObject, stepIndex: number): void {
  const id = stepId(step);
  const nodeId = formNodeId(step, stepIndex);
  const kind = stepKindOf(step);
  const publish = isPublishStep(kind);
  // Without an id only the flag makes an Unpublish step, and such a FormBox still shows its rows.
  const unpublish = id !== undefined ? isUnpublishStep(kind) : kind.unpublish === true;
  const fields = textsOf(member(step, "fields"));
  const position = positionOf(context.guide, nodeId) ?? defaultFormPosition(stepIndex);
  // Members are set one by one so that they keep the order of FlowGraphNode.
  const node = { id: nodeId, kind: "step", label: textOf(kind.label) ?? nodeId } as FlowGraphNode;
  if (typeof kind.role === "string") node.role = kind.role;
  if (publish) node.publish = true;
  node.unpublish = unpublish;
  node.fieldIds = unpublish ? [] : fields;
  node.x = position.x;
  node.y = position.y;
  context.nodes.push(node);
  if (unpublish && id !== undefined) return;
  const rows = new RowWriter(context, nodeId);
  if (publish) fields.forEach((fieldId) => rows.field(projectionNodeId(nodeId, fieldId), "field-projection", fieldId, false));
  else addFormBoxRows(rows, step, fields);
}

function addFormBoxRows(rows: RowWriter, step: JsonObject, fields: string[]): void {
  const prefills = listOf(member(step, "prefill")).filter(
    (p): p is JsonObject => isObject(p) && prefillTarget(p) !== "" && refField(member(p, "from")) !== "",
  );
  const prefilled = new Set(prefills.map(prefillTarget));
  const show = member(step, "show");
  for (const row of formRows({ fields, show, layoutOrder: member(step, "layoutOrder") })) {
    if (row.mode === "show") rows.show(row.known ?? { process: "self", flow: "*", field: row.fieldId, freshness: "copied" });
    else rows.field(fieldNodeId(row.fieldId), "field", row.fieldId, prefilled.has(row.fieldId));
  }
  for (const entry of listOf(show)) {
    if (!isObject(entry) || rows.shows(entry)) continue;
    if (isSelfRef(entry) && fields.includes(refField(entry))) continue;
    rows.show(entry);
  }
  prefills.forEach((entry) => rows.prefill(entry));
}

const prefillTarget = (entry: JsonObject) => trim(textOf(member(entry, "target")) ?? "");

// The rows of one FormBox, each placed at the next row index.
class RowWriter {
  private index = 0;
  private readonly shown = new Set<string>();

  constructor(
    private readonly context: GraphContext,
    private readonly formId: string,
  ) {}

  field(id: string, kind: "field" | "field-projection", fieldId: string, prefilled: boolean): void {
    const def = this.context.fieldsById.get(fieldId);
    const type = typeLabelOf(def, this.context.profileLabels);
    const typeLabel = prefilled ? (type !== undefined ? `${type} · prefill` : "prefill") : type;
    this.push({ id, kind, label: this.labelOf(fieldId) ?? fieldId, typeLabel, required: isRequiredField(def) });
  }

  show(known: JsonObject): void {
    this.shown.add(knownRefKey(known));
    const label = showRowLabel(known, this.labelOf(refField(known)));
    this.push({ id: knownShowNodeId(this.formId, this.index), kind: "known-show", label, typeLabel: freshnessOf(known), required: false, known });
  }

  shows(known: JsonObject): boolean {
    return this.shown.has(knownRefKey(known));
  }

  prefill(entry: JsonObject): void {
    const target = prefillTarget(entry);
    const from = member(entry, "from");
    this.push({
      id: knownPrefillNodeId(this.formId, target, this.index),
      kind: "known-prefill",
      label: prefillRowLabel(entry, this.labelOf(target), this.labelOf(refField(from))),
      typeLabel: freshnessOf(from),
      required: false,
      prefill: entry,
    });
  }

  private labelOf(fieldId: string): string | undefined {
    return textOf(member(this.context.fieldsById.get(fieldId) ?? {}, "label"));
  }

  private push(row: {
    id: string;
    kind: FlowNodeKind;
    label: string;
    typeLabel: string | undefined;
    required: boolean;
    known?: JsonObject;
    prefill?: JsonObject;
  }): void {
    const node = { id: row.id, kind: row.kind, label: row.label } as FlowGraphNode;
    if (row.typeLabel !== undefined) node.typeLabel = row.typeLabel;
    node.required = row.required;
    node.parentId = this.formId;
    node.x = ROW_X;
    node.y = ROW_TOP + ROW_PITCH * this.index++;
    if (row.known) node.known = row.known;
    if (row.prefill) node.prefill = row.prefill;
    this.context.nodes.push(node);
  }
}

interface Row {
  kind: "edit" | "show";
  y: number;
  fieldId: string;
  known?: JsonObject;
}

// Stable sort by y; equal y keeps the given order.
function byY<T extends { y: number }>(items: T[]): T[] {
  if (items.every((item, i) => i === 0 || (items[i - 1] as T).y <= item.y)) return items;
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
  /** Holds nothing of the user's, so the conversion may leave it out. */
  throwaway: boolean;
}

export function flowGraphToDocument(document: JsonObject, graph: FlowGraph, guideId?: string): JsonObject {
  const guideIndex = findGuideIndex(document, guideId);
  if (guideIndex < 0) return document;
  const guides = guidesOf(document).slice();
  const edges = dedupeEdges<JsonObject>(graph.edges.filter((edge) => edge.from && edge.to).map(edgeRecord));
  guides[guideIndex] = new GuideWriter(guides[guideIndex] as JsonObject, graph.nodes, edges).write();
  return withKeys(document, { flowGuides: guides });
}

/**
 * Writes the FormBoxes of the step nodes among `nodes` (with the rows whose parent they are) as
 * flowGraphToDocument writes them from a graph of the whole guide, and leaves every other step as it
 * is: each replaces the FormBox of its id, or joins the guide after its FormBoxes. The guide's edges
 * stay. Of the FormBoxes written, those holding nothing of the user's are left out. The very
 * document comes back when nothing it holds would change.
 */
export function writeFormBoxes(document: JsonObject, nodes: readonly FlowGraphNode[], guideId?: string): JsonObject {
  const guideIndex = findGuideIndex(document, guideId);
  if (guideIndex < 0) return document;
  const guides = guidesOf(document).slice();
  const guide = guides[guideIndex] as JsonObject;
  // Only the forms written are looked up, and only their edges read: an edit writes a form or two of a large guide.
  const ids = new Set(nodes.flatMap((node) => (node.kind === "step" ? [node.id] : [])));
  const written = new GuideWriter(guide, nodes, guideEdgesAt(guide, ids), ids).writeSome();
  if (written === guide) return document;
  guides[guideIndex] = written;
  return withKeys(document, { flowGuides: guides });
}

interface BoxRows {
  fields: string[];
  show?: Json[];
  prefill?: Json[];
  layoutOrder?: string[];
}

// Rebuilds one guide from a flow graph; the layout is written afresh from what it builds.
class GuideWriter {
  private readonly existing = new Map<string, JsonObject>();
  // Row nodes by kind and parent ("<kind>\u0000<parent id>"; kinds hold no NUL).
  private readonly childrenOf = new Map<string, FlowGraphNode[]>();
  private readonly edges: JsonObject[];
  private readonly edgesFrom: Map<string, JsonObject[]>;
  private readonly edgesTo: Map<string, JsonObject[]>;
  private readonly connected: Set<string>;
  private readonly placed = new Set<string>();
  private readonly stepLayout = new Map<string, StepPoint>();
  private readonly fieldLayout = new Map<string, FieldPlace>();
  private readonly built: Built[] = [];

  constructor(
    private readonly guide: JsonObject,
    private readonly nodes: readonly FlowGraphNode[],
    edges: JsonObject[],
    only?: ReadonlySet<string>,
  ) {
    // A FormBox without an id is drawn as "step-<index>"; finding it under that name keeps its members.
    stepsOf(guide).forEach((step, index) => {
      const id = stepId(step) ?? `step-${index}`;
      if (isFormBox(step) && (!only || only.has(id)) && !this.existing.has(id)) this.existing.set(id, step);
    });
    for (const node of nodes) {
      if (node.kind === "step" || node.parentId === undefined) continue;
      const key = `${node.kind}\u0000${node.parentId}`;
      const list = this.childrenOf.get(key);
      if (list) list.push(node);
      else this.childrenOf.set(key, [node]);
    }
    this.edges = edges;
    this.edgesFrom = edgesByEnd(this.edges, "from");
    this.edgesTo = edgesByEnd(this.edges, "to");
    this.connected = new Set(this.edges.flatMap((edge) => [edge.from as string, edge.to as string]));
  }

  write(): JsonObject {
    for (const node of this.nodes) if (node.kind === "step") this.built.push(this.formBox(node));
    this.addLooseFields();
    return this.finish();
  }

  // The same rules as `write` and `finish`, for the FormBoxes of the nodes given; the other steps,
  // the edges and the layout of other FormBoxes stay.
  writeSome(): JsonObject {
    for (const node of this.nodes) if (node.kind === "step") this.built.push(this.sameOrNew(this.formBox(node)));
    const added = this.built.filter((b) => !this.existing.has(b.id));
    // Mostly the forms are written as they stand, which needs no pass over the others.
    const standing = added.length === 0 && this.built.every((b) => !b.throwaway && b.box === this.existing.get(b.id));
    if (standing && this.layoutKept()) return this.guide;
    const byId = new Map(this.built.map((b) => [b.id, b]));
    const steps = stepsOf(this.guide);
    const ids = steps.flatMap((step, index) => (isFormBox(step) ? [stepId(step) ?? `step-${index}`] : []));
    const gone = new Set(formsToRemove([...ids, ...added.map((b) => b.id)], (id) => byId.get(id)?.throwaway === true));
    const kept = this.built.filter((b) => !gone.has(b.id));
    const next: Json[] = [];
    steps.forEach((step, index) => {
      const b = isFormBox(step) ? byId.get(stepId(step) ?? `step-${index}`) : undefined;
      if (!b) next.push(step);
      else if (!gone.has(b.id)) next.push(b.box);
    });
    const lastBox = next.reduce<number>((at, step, index) => (isFormBox(step) ? index : at), -1);
    next.splice(lastBox + 1, 0, ...added.filter((b) => !gone.has(b.id)).map((b) => b.box));
    let guide = withKeys(this.guide, { steps: next, layout: this.layoutOfSome(byId, gone) });
    for (const b of kept) {
      const role = textOf(member(b.box, "role"));
      if (role !== undefined && role !== "") guide = addRole(guide, role);
    }
    return pruneRoles(guide);
  }

  // A FormBox written as it was stays the very same value, so that an edit is told by identity.
  private sameOrNew(built: Built): Built {
    const old = this.existing.get(built.id);
    return old !== undefined && sameJsonText(old, built.box) ? { ...built, box: old } : built;
  }

  // Whether the layout already holds the positions and field places written.
  private layoutKept(): boolean {
    const layout = member(this.guide, "layout");
    const stepsAt = objectMember(layout, "steps");
    const fieldsAt = objectMember(layout, "fields");
    const written = new Set(this.built.map((b) => b.id));
    const sameAs = (value: Json | undefined, want: JsonObject) => value !== undefined && sameJsonText(value, want);
    for (const [id, point] of this.stepLayout) if (!sameAs(member(stepsAt, id), point)) return false;
    for (const [fieldId, entry] of this.fieldLayout) if (!sameAs(member(fieldsAt, fieldId), entry)) return false;
    // No field may still be placed in a written FormBox that no longer holds it.
    for (const fieldId in fieldsAt) {
      const entry = member(fieldsAt, fieldId);
      const at = isObject(entry) ? member(entry, "stepId") : undefined;
      if (typeof at === "string" && written.has(at) && !this.fieldLayout.has(fieldId)) return false;
    }
    return true;
  }

  private layoutOfSome(written: ReadonlyMap<string, Built>, gone: ReadonlySet<string>): JsonObject {
    const layout = member(this.guide, "layout");
    const held = objectMember(layout, "steps");
    // The thousand positions of a large guide are copied only when a written form's has changed.
    const moved = [...written.keys()].some((id) => {
      const point = this.stepLayout.get(id);
      return gone.has(id) || !point || !sameJsonText(member(held, id), point);
    });
    const fieldsAt: JsonObject = {};
    for (const [fieldId, entry] of Object.entries(objectMember(layout, "fields"))) {
      const at = isObject(entry) ? member(entry, "stepId") : undefined;
      if (!(typeof at === "string" && written.has(at)) && !this.fieldLayout.has(fieldId)) define(fieldsAt, fieldId, entry as Json);
    }
    for (const [fieldId, entry] of this.fieldLayout) if (!gone.has(entry.stepId)) define(fieldsAt, fieldId, entry);
    if (!moved) return { steps: held, fields: fieldsAt };
    const stepsAt = { ...held };
    for (const id of written.keys()) {
      const point = this.stepLayout.get(id);
      if (gone.has(id) || !point) delete stepsAt[id];
      else define(stepsAt, id, point);
    }
    return { steps: stepsAt, fields: fieldsAt };
  }

  private formBox(node: FlowGraphNode): Built {
    const old = this.existing.get(node.id) ?? {};
    const role = node.role ?? textOf(member(old, "role"));
    const flag = (key: "publish" | "unpublish") => node[key] === true || member(old, key) === true;
    const unpublish = isUnpublishStep({ label: node.label, role, publish: flag("publish"), unpublish: flag("unpublish") });
    const publish = isPublishStep({ label: node.label, role, publish: flag("publish"), unpublish });
    const rows: BoxRows = publish
      ? { fields: this.projectedFields(node) }
      : unpublish
        ? { fields: [] }
        : this.formRowsOf(node, old);
    this.stepLayout.set(node.id, { x: node.x, y: node.y });
    const written: Partial<Record<(typeof WRITTEN_BOX_KEYS)[number], Json>> = {
      op: "collect-fields",
      id: node.id,
      label: node.label,
      ...rows,
      role,
      publish: publish ? true : undefined,
      unpublish: unpublish ? true : undefined,
      assignmentStrategy: publish || unpublish ? undefined : boxMember(old, "assignmentStrategy"),
      ...this.boundsOf(node.id, old),
      triggers: nonEmpty(listOf(member(old, "triggers"))),
    };
    const box = writeBox(written, old);
    // Judged on what is written, so a second conversion keeps what the first kept.
    return { box, id: node.id, label: node.label, throwaway: holdsNothingOfTheUser(box, this.connected.has(node.id)) };
  }

  private childrenOfKind(node: FlowGraphNode, kind: FlowNodeKind): FlowGraphNode[] {
    return this.childrenOf.get(`${kind}\u0000${node.id}`) ?? [];
  }

  private projectedFields(node: FlowGraphNode): string[] {
    const prefix = `field-proj:${node.id}:`;
    const fields: string[] = [];
    for (const child of byY(this.childrenOfKind(node, "field-projection"))) {
      const fieldId = child.id.startsWith(prefix) ? child.id.slice(prefix.length) : "";
      if (fieldId !== "" && !fields.includes(fieldId)) fields.push(fieldId);
    }
    return fields;
  }

  private formRowsOf(node: FlowGraphNode, old: JsonObject): BoxRows {
    const rows = this.collectRows(node, old);
    const prefills = byY(this.childrenOfKind(node, "known-prefill")).flatMap((c) => cleanPrefill(c.prefill) ?? []);
    return { ...rows, prefill: prefills.length > 0 ? prefills : nonEmpty(listOf(member(old, "prefill"))) };
  }

  private collectRows(node: FlowGraphNode, old: JsonObject): BoxRows {
    const rows: Row[] = [];
    for (const child of this.childrenOfKind(node, "field")) {
      const fieldId = child.id.startsWith(FIELD_NODE_PREFIX) ? child.id.slice(FIELD_NODE_PREFIX.length) : "";
      if (fieldId !== "") rows.push({ kind: "edit", y: child.y, fieldId });
    }
    for (const child of this.childrenOfKind(node, "known-show")) {
      const known = cleanKnownRef(child.known);
      if (known.field !== "") rows.push({ kind: "show", y: child.y, fieldId: known.field, known });
    }
    const fields: string[] = [];
    const taken: JsonObject[] = [];
    const takenKeys = new Set<string>();
    const collected: string[] = [];
    for (const row of byY(rows)) {
      if (row.kind === "edit") {
        if (this.placed.has(row.fieldId)) continue;
        this.placed.add(row.fieldId);
        fields.push(row.fieldId);
        collected.push(row.fieldId);
        this.fieldLayout.set(row.fieldId, { stepId: node.id, order: collected.length - 1 });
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

  private boundsOf(id: string, old: JsonObject): PathBounds {
    return pathBoundsOf(this.edgesFrom.get(id) ?? [], this.edgesTo.get(id) ?? [], id, old);
  }

  // A field row outside every FormBox becomes the first row of a FormBox of its own, where it was.
  private addLooseFields(): void {
    const stepIds = new Set(this.nodes.filter((n) => n.kind === "step").map((n) => n.id));
    for (const node of this.nodes) {
      if (node.kind !== "field") continue;
      const fieldId = node.id.startsWith(FIELD_NODE_PREFIX) ? node.id.slice(FIELD_NODE_PREFIX.length) : "";
      if (fieldId === "" || this.placed.has(fieldId)) continue;
      if (node.parentId !== undefined && stepIds.has(node.parentId)) continue;
      this.placed.add(fieldId);
      const id = newUuid();
      const label = nextUnnamedFormLabel(this.built.map((b) => b.label));
      const box: JsonObject = { op: "collect-fields", id, label, fields: [fieldId], layoutOrder: [fieldId], role: DEFAULT_ROLE };
      this.built.push({ box, id, label, throwaway: false });
      this.stepLayout.set(id, { x: node.x - ROW_X, y: node.y - ROW_TOP });
      this.fieldLayout.set(fieldId, { stepId: id, order: 0 });
    }
  }

  // FormBoxes left with nothing of the user's go; steps of other kinds stay after the rest.
  private finish(): JsonObject {
    const gone = new Set(formsToRemove(this.built, (b) => b.throwaway));
    const kept = this.built.filter((b) => !gone.has(b));
    const keptIds = new Set(kept.map((b) => b.id));
    let next = withKeys(this.guide, {
      steps: [...kept.map((b) => b.box), ...stepsOf(this.guide).filter((step) => !isFormBox(step))],
      edges: this.edges.filter((edge) => keptIds.has(edge.from as string) && keptIds.has(edge.to as string)),
      layout: {
        steps: keptEntries(this.stepLayout, (id) => keptIds.has(id)),
        fields: keptEntries(this.fieldLayout, (_, entry) => keptIds.has(entry.stepId)),
      },
    });
    for (const b of kept) {
      const role = textOf(member(b.box, "role"));
      if (role !== undefined && role !== "") next = addRole(next, role);
    }
    return pruneRoles(next);
  }
}

type PathBounds = Record<"chooseMin" | "chooseMax" | "continueAmount" | "cancelAmount", number | undefined>;

/**
 * What a FormBox keeps of its choice bounds and join amounts for the paths it has: bounds only with
 * two or more outgoing paths, amounts only with two or more incoming ones, each clamped to them.
 */
export function pathBoundsOf(outgoing: readonly JsonObject[], incoming: readonly JsonObject[], id: string, old: JsonObject): PathBounds {
  const out = countOutgoing(outgoing, id);
  const into = countIncoming(incoming, id);
  const bounds =
    out.outCount >= 2
      ? clampChoiceBounds(out.alwaysOutCount, out.outCount, { chooseMin: boxMember(old, "chooseMin"), chooseMax: boxMember(old, "chooseMax") })
      : undefined;
  const amounts =
    into.inCount >= 2
      ? clampJoinAmounts(into.alwaysInCount, into.inCount, {
          continueAmount: boxMember(old, "continueAmount"),
          cancelAmount: boxMember(old, "cancelAmount"),
        })
      : undefined;
  return { chooseMin: bounds?.chooseMin, chooseMax: bounds?.chooseMax, continueAmount: amounts?.continueAmount, cancelAmount: amounts?.cancelAmount };
}

function objectMember(value: Json | undefined, key: string): JsonObject {
  const inner = isObject(value) ? member(value, key) : undefined;
  return isObject(inner) ? inner : {};
}

function keptEntries<T extends JsonObject>(entries: Map<string, T>, keep: (key: string, entry: T) => boolean): JsonObject {
  const out: JsonObject = {};
  for (const [key, entry] of entries) if (keep(key, entry)) define(out, key, entry);
  return out;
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
