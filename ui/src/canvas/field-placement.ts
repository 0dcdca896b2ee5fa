// Where every field card, projection and known row belongs after a drop.
import type { Graph, Node } from "@antv/x6";
import {
  boxOf,
  childFieldCards,
  childNodes,
  childProjections,
  dataOf,
  fieldCards,
  findForm,
  firstLine,
  formNodes,
  isOrdinaryForm,
  isPublishNode,
  isUnpublishNode,
  isOnGraph,
  kindOf,
  nodesOfKind,
  parentForm,
  patchData,
  ROW_KINDS,
  titleOf,
  typeLabelOf,
} from "./cells.ts";
import { canvasCache, canvasState } from "./canvas-state.ts";
import { cellId, freshPrefix, prefixOfId } from "./cell-ids.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { addFormNode, addRowNode } from "./form-cells.ts";
import { cardsOfField } from "./cell-index.ts";
import { centreInside, enclosing, near, rowOffset, rowSize, smallestArea, touching } from "./geometry.ts";
import { findGuide, formBoxesOf, formsToRemove, holdsNothingOfTheUser, isAutoFormLabel, newUuid, nextUnnamedFormLabel, type JsonObject } from "./model.ts";
import { ROW_INSET_X } from "./palette.ts";
import { layoutFormRows, layoutPublishRows } from "./row-layout.ts";
import { fieldRowForms, projectionNodeId as projectionLogicalId } from "../model/flow-graph.ts";

const smallest = (forms: Node[]): Node | undefined => smallestArea(forms, boxOf);

export const nearbyPublishForm = (graph: Graph, node: Node): Node | undefined =>
  smallest(formNodes(graph).filter((f) => isPublishNode(f) && near(boxOf(f), boxOf(node))));

export const nearbyUnpublishForm = (graph: Graph, node: Node): Node | undefined =>
  smallest(formNodes(graph).filter((f) => isUnpublishNode(f) && near(boxOf(f), boxOf(node))));

export const containingForm = (graph: Graph, card: Node): Node | undefined =>
  smallest(formNodes(graph).filter((f) => isOrdinaryForm(f) && centreInside(boxOf(f), boxOf(card))));

/** Whether a drag can put `node` into another node: only field cards and known rows go into forms. */
export function takesParent(node: Node): boolean {
  return ["field", "known-show", "known-prefill"].includes(kindOf(node) ?? "");
}

/** The candidate parents of a node being dragged (the graph's embedding rule). */
export function findParent(graph: Graph, node: Node): Node[] {
  if (!takesParent(node)) return [];
  // A known row belongs to the form it was made in; it never moves to another.
  if (kindOf(node) !== "field") {
    const own = parentForm(node);
    return own ? [own] : [];
  }
  const box = boxOf(node);
  const touched = fieldCards(graph).find(
    (other) => other !== node && isOrdinaryForm(parentForm(other)) && touching(boxOf(other), box),
  );
  const touchedForm = touched && parentForm(touched);
  if (touchedForm) return [touchedForm];
  const form = smallest(formNodes(graph).filter((f) => isOrdinaryForm(f) && enclosing(boxOf(f), box)));
  return form ? [form] : [];
}

/** Keeps a row inside its form in the form's column, so within a form it moves only up and down. */
export function justifyEmbeddedField(graph: Graph, node: Node): void {
  const state = canvasState(graph);
  if (state.justifying || !ROW_KINDS.includes(kindOf(node) ?? "")) return;
  const form = parentForm(node);
  if (!form || !centreInside(boxOf(form), boxOf(node))) return;
  state.justifying = true;
  try {
    const size = node.getSize();
    if (size.width !== rowSize.width || size.height !== rowSize.height) node.resize(rowSize.width, rowSize.height);
    const at = node.getPosition({ relative: true });
    if (Math.abs(at.x - ROW_INSET_X) > 0.5) node.setPosition(ROW_INSET_X, at.y, { relative: true });
  } finally {
    state.justifying = false;
  }
}

function detach(node: Node): void {
  node.getParent()?.unembed(node);
}

/**
 * The form a card was last committed in: its field place, or where the place is not kept (a document
 * opened with cached positions keeps none), the form whose row it is, which a commit would write there.
 */
function homeFormOf(graph: Graph, document: JsonObject, guideId: string | null | undefined, fieldId: string | undefined): Node | undefined {
  if (!fieldId) return undefined;
  const layout = findGuide(document, guideId ?? undefined)?.layout as JsonObject | undefined;
  const fields = layout?.fields as Record<string, unknown> | undefined;
  const entry = fields && Object.hasOwn(fields, fieldId) ? (fields[fieldId] as JsonObject | undefined) : undefined;
  const placed = typeof entry?.stepId === "string" ? entry.stepId : undefined;
  const stepId = placed ?? fieldRowForms(document, guideId ?? undefined, new Set([fieldId])).byField.get(fieldId)?.[0];
  const form = findForm(graph, stepId);
  return isOrdinaryForm(form) ? form : undefined;
}

export function addProjection(graph: Graph, publishForm: Node, card: Node): void {
  const fieldId = dataOf(card).fieldId;
  const formId = dataOf(publishForm).logicalId;
  if (!fieldId || !formId) return;
  const held = childProjections(publishForm);
  if (held.some((p) => dataOf(p).fieldId === fieldId)) return;
  const logicalId = projectionLogicalId(formId, fieldId);
  addRowNode(
    graph,
    {
      id: cellId(prefixOfId(String(publishForm.id)) ?? freshPrefix(), logicalId),
      shape: "field-projection",
      label: firstLine(titleOf(card)),
      typeLabel: typeLabelOf(card),
      data: { kind: "field-projection", logicalId, fieldId, required: dataOf(card).required === true },
    },
    { parent: publishForm, index: held.length },
  );
}

export function wrapInNewForm(graph: Graph, card: Node): Node {
  const at = card.getPosition();
  const formId = newUuid();
  const form = addFormNode(graph, {
    id: cellId(prefixOfId(String(card.id)) ?? freshPrefix(), formId),
    x: at.x - ROW_INSET_X,
    y: at.y - rowOffset(0).y,
    title: nextUnnamedFormLabel(formNodes(graph).map(titleOf)),
    data: { logicalId: formId, role: "Starter" },
  });
  form.addChild(card);
  card.setPosition(rowOffset(0).x, rowOffset(0).y, { relative: true });
  return form;
}

export function rehomeFieldCard(graph: Graph, card: Node): void {
  const parent = parentForm(card) ?? (card.getParent() as Node | null) ?? undefined;
  if (parent) {
    const stays =
      isOrdinaryForm(parent) &&
      (centreInside(boxOf(parent), boxOf(card)) || nearbyPublishForm(graph, card) || nearbyUnpublishForm(graph, card));
    if (!stays) detach(card);
  }
  if (card.getParent()) return;
  const home = containingForm(graph, card);
  if (home) home.addChild(card);
  else wrapInNewForm(graph, card);
}

/** The form a known row was made in: its logical id names it. */
function ownFormOfKnownRow(graph: Graph, row: Node): Node | undefined {
  const id = dataOf(row).logicalId ?? "";
  const prefix = ["known-show:", "known-prefill:"].find((p) => id.startsWith(p));
  if (prefix === undefined) return undefined;
  // The id is "<kind>:<form id>:<rest>" and a form id may hold ":" too, so the longest form id
  // found before one of the colons names the form.
  for (let end = id.lastIndexOf(":"); end > prefix.length; end = id.lastIndexOf(":", end - 1)) {
    const form = findForm(graph, id.slice(prefix.length, end));
    if (form) return form;
  }
  return undefined;
}

function placeDroppedCardNearPublish(graph: Graph, document: JsonObject, guideId: string | null | undefined, card: Node): void {
  const publish = nearbyPublishForm(graph, card);
  const unpublish = nearbyUnpublishForm(graph, card);
  if (!publish && !unpublish) return;
  const parent = parentForm(card);
  if (parent && !isOrdinaryForm(parent)) detach(card);
  if (publish) addProjection(graph, publish, card);
  if (!card.getParent()) homeFormOf(graph, document, guideId, dataOf(card).fieldId)?.addChild(card);
}

function placeProjections(graph: Graph, among: Node[]): void {
  for (const proj of among) {
    const parent = proj.getParent() as Node | null;
    if (parent && isPublishNode(parentForm(proj))) {
      const box = boxOf(parent);
      if (near(box, boxOf(proj)) || centreInside(box, boxOf(proj))) continue;
    }
    if (parent) detach(proj);
    const target = nearbyPublishForm(graph, proj);
    const fieldId = dataOf(proj).fieldId;
    if (!target || childProjections(target).some((p) => p !== proj && dataOf(p).fieldId === fieldId)) {
      graph.removeCell(proj);
      continue;
    }
    const y = proj.getPosition().y - target.getPosition().y;
    target.addChild(proj);
    proj.setPosition(ROW_INSET_X, y, { relative: true });
    // Its id names the Publish form it shows the field on, which is what the document takes.
    const logicalId = projectionLogicalId(dataOf(target).logicalId ?? "", fieldId ?? "");
    if (dataOf(proj).logicalId !== logicalId) patchData(proj, { logicalId });
  }
}

/** Keeps one card of each field that one of the cards `among` shows. */
function removeDuplicateCards(graph: Graph, among: Node[]): void {
  const shown = new Set(among.map((card) => dataOf(card).fieldId));
  for (const fieldId of shown) {
    const cards = fieldId ? cardsOfField(graph, fieldId) : [];
    if (cards.length < 2) continue;
    const keep =
      cards.find((c) => {
        const p = parentForm(c);
        return isOrdinaryForm(p) && centreInside(boxOf(p), boxOf(c));
      }) ??
      cards.find((c) => containingForm(graph, c) !== undefined) ??
      cards[0];
    graph.removeCells(cards.filter((c) => c !== keep));
  }
}

/** The version of the canvas at which the rules last left every row settled. */
const placementOf = (graph: Graph) => canvasCache(graph, "placement", () => ({ settledAt: undefined as number | undefined }));

/**
 * The nodes the rules are to look at again, or every node when the canvas cannot tell: those added,
 * moved or changed since the rows were last settled, with the forms they are in and those forms'
 * rows. The rules leave a settled row as it is, so the rows of a form nothing touched stay settled.
 */
function unsettled(graph: Graph, since: number | undefined, dropped: Node | undefined): Set<Node> | "every" {
  const changed = since === undefined ? "every" : canvasState(graph).changedSince(since);
  if (changed === "every") return "every";
  const nodes = new Set<Node>();
  for (const cell of dropped ? [...changed, dropped] : changed) {
    if (!cell.isNode() || !isOnGraph(graph, cell)) continue;
    nodes.add(cell);
    const form = kindOf(cell) === "step" ? cell : parentForm(cell);
    if (!form) continue;
    nodes.add(form);
    for (const row of childNodes(form)) nodes.add(row);
  }
  return nodes;
}

/** `nodes` in the graph's order. */
function inGraphOrder(graph: Graph, nodes: Node[]): Node[] {
  if (nodes.length < 2) return nodes;
  const cells = graph.model.collection;
  return nodes
    .map((node) => ({ node, at: cells.indexOf(node) }))
    .sort((a, b) => a.at - b.at)
    .map((n) => n.node);
}

const isKnownRow = (node: Node): boolean => kindOf(node) === "known-show" || kindOf(node) === "known-prefill";

/** The nodes of `kind` the rules are to look at again, in the graph's order. */
const within = (graph: Graph, kind: string, scope: Set<Node> | "every"): Node[] =>
  scope === "every" ? nodesOfKind(graph, kind) : inGraphOrder(graph, [...scope].filter((n) => kindOf(n) === kind));

/** The known rows the rules are to look at again, in the graph's order. */
const knownRowsWithin = (graph: Graph, scope: Set<Node> | "every"): Node[] =>
  scope === "every" ? graph.getNodes().filter(isKnownRow) : inGraphOrder(graph, [...scope].filter(isKnownRow));

/**
 * Settles the rows after a drop or before an export: those the drop or any change since the last
 * settling touched. Only the card the user dropped (if any) is projected into a Publish form it
 * lands near: cards that merely stand near one stay as they are.
 */
export function normalizeGraphState(graph: Graph, document: JsonObject, guideId: string | null | undefined, dropped?: Node): void {
  const placement = placementOf(graph);
  const droppedCard = dropped && kindOf(dropped) === "field" && graph.hasCell(dropped) ? dropped : undefined;
  // Each step looks again at what the steps before it changed.
  const scope = () => unsettled(graph, placement.settledAt, droppedCard);
  const first = scope();
  if (first !== "every" && first.size === 0) return;
  if (droppedCard) placeDroppedCardNearPublish(graph, document, guideId, droppedCard);
  for (const row of knownRowsWithin(graph, scope())) {
    const own = ownFormOfKnownRow(graph, row);
    if (own && row.getParent() !== own) {
      detach(row);
      own.addChild(row);
    }
  }
  placeProjections(graph, within(graph, "field-projection", scope()));
  removeDuplicateCards(graph, within(graph, "field", scope()));
  for (const card of within(graph, "field", scope())) rehomeFieldCard(graph, card);
  for (const form of within(graph, "step", scope())) {
    if (isPublishNode(form)) layoutPublishRows(form);
    else layoutFormRows(form);
  }
  placement.settledAt = canvasState(graph).version;
}

/**
 * The ordinary forms whose title the canvas made up, which alone may be tidied away: followed form
 * by form as they change, since most forms have a real title.
 */
function autoTitledForms(graph: Graph): ReadonlySet<Node> {
  const kept = canvasCache(graph, "auto-titled-forms", () => ({ at: undefined as number | undefined, forms: new Set<Node>() }));
  const state = canvasState(graph);
  const changed = kept.at === undefined ? "every" : state.changedSince(kept.at);
  const autoTitled = (node: Node) => kindOf(node) === "step" && graph.hasCell(node) && isAutoFormLabel(titleOf(node)) && isOrdinaryForm(node);
  if (changed === "every") kept.forms = new Set(formNodes(graph).filter(autoTitled));
  for (const cell of changed === "every" ? [] : changed) {
    if (!cell.isNode()) continue;
    if (autoTitled(cell)) kept.forms.add(cell);
    else kept.forms.delete(cell);
  }
  kept.at = state.version;
  return kept.forms;
}

/**
 * Removes the forms left with nothing of the user's (a card's old form once the card moved out,
 * say), with everything inside them, and returns their FormBox ids. What the graph does not show of
 * a form (triggers, strategy, bounds) is read from its step in the document.
 */
export function removeEmptyUnnamedForms(graph: Graph, document: JsonObject, guideId: string | null | undefined): string[] {
  const candidates = autoTitledForms(graph);
  // Most forms have a real title: when every form has one, none need be looked at.
  if (candidates.size === 0) return [];
  const forms = formNodes(graph);
  let connected: Set<Node | undefined> | undefined;
  const isConnected = (form: Node): boolean => {
    if (!connected) {
      connected = new Set();
      for (const edge of graph.getEdges()) connected.add(edgeSourceForm(graph, edge)).add(edgeTargetForm(graph, edge));
    }
    return connected.has(form);
  };
  let steps: Map<unknown, JsonObject> | undefined;
  const stepOf = (formId: string | undefined): JsonObject | undefined => {
    if (!steps) {
      const guide = findGuide(document, guideId ?? undefined);
      steps = new Map(guide ? formBoxesOf(guide).map((box) => [box.id, box]) : []);
    }
    return steps.get(formId);
  };
  const removable = (form: Node): boolean => {
    if (!candidates.has(form)) return false;
    const { logicalId, role } = dataOf(form);
    const shown = { label: titleOf(form), role: role ?? null, fields: childFieldCards(form).map((card) => dataOf(card).fieldId ?? "") };
    // Whether an edge joins it is asked last: that reads every edge.
    return holdsNothingOfTheUser({ ...(stepOf(logicalId) ?? {}), ...shown }, false) && !isConnected(form);
  };
  const removed = formsToRemove(forms, removable);
  for (const form of removed) graph.removeCells([...childNodes(form), form]);
  return removed.flatMap((form) => dataOf(form).logicalId || []);
}

/** Removes the forms among `formIds` that the guide of `document` no longer holds, with everything inside them. */
export function removeFormsNotIn(graph: Graph, document: JsonObject, guideId: string | null | undefined, formIds: Iterable<string | undefined>): void {
  const guide = findGuide(document, guideId ?? undefined);
  if (!guide) return;
  const held = new Set(formBoxesOf(guide).map((box) => box.id));
  for (const id of formIds) {
    const form = findForm(graph, id);
    if (form && !held.has(id)) graph.removeCells([...childNodes(form), form]);
  }
}
