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
  kindOf,
  parentForm,
  patchData,
  projections,
  ROW_KINDS,
  titleOf,
  typeLabelOf,
} from "./cells.ts";
import { canvasState } from "./canvas-state.ts";
import { cellId, freshPrefix, prefixOfId } from "./cell-ids.ts";
import { changeCounter, titleChangesOnly } from "./change-counter.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";
import { addFormNode, addRowNode } from "./form-cells.ts";
import { centreInside, enclosing, near, rowOffset, rowSize, smallestArea, touching } from "./geometry.ts";
import { findGuide, formBoxesOf, formsToRemove, holdsNothingOfTheUser, isAutoFormLabel, newUuid, nextUnnamedFormLabel, type JsonObject } from "./model.ts";
import { ROW_INSET_X } from "./palette.ts";
import { layoutFormRows, layoutPublishRows } from "./row-layout.ts";
import { projectionNodeId as projectionLogicalId } from "../model/flow-graph.ts";

const smallest = (forms: Node[]): Node | undefined => smallestArea(forms, boxOf);

export const nearbyPublishForm = (graph: Graph, node: Node): Node | undefined =>
  smallest(formNodes(graph).filter((f) => isPublishNode(f) && near(boxOf(f), boxOf(node))));

export const nearbyUnpublishForm = (graph: Graph, node: Node): Node | undefined =>
  smallest(formNodes(graph).filter((f) => isUnpublishNode(f) && near(boxOf(f), boxOf(node))));

export const containingForm = (graph: Graph, card: Node): Node | undefined =>
  smallest(formNodes(graph).filter((f) => isOrdinaryForm(f) && centreInside(boxOf(f), boxOf(card))));

/** The candidate parents of a node being dragged (the graph's embedding rule). */
export function findParent(graph: Graph, node: Node): Node[] {
  const kind = kindOf(node);
  // A known row belongs to the form it was made in; it never moves to another.
  if (kind === "known-show" || kind === "known-prefill") {
    const own = parentForm(node);
    return own ? [own] : [];
  }
  if (kind !== "field") return [];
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

function homeFormOf(graph: Graph, document: JsonObject, guideId: string | null | undefined, fieldId: string | undefined): Node | undefined {
  if (!fieldId) return undefined;
  const layout = findGuide(document, guideId ?? undefined)?.layout as JsonObject | undefined;
  const fields = layout?.fields as Record<string, unknown> | undefined;
  const entry = fields && Object.hasOwn(fields, fieldId) ? (fields[fieldId] as JsonObject | undefined) : undefined;
  const stepId = typeof entry?.stepId === "string" ? entry.stepId : undefined;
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

function placeProjections(graph: Graph): void {
  for (const proj of [...projections(graph)]) {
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

function removeDuplicateCards(graph: Graph): void {
  const groups = new Map<string, Node[]>();
  for (const card of fieldCards(graph)) {
    const id = dataOf(card).fieldId;
    if (!id) continue;
    const group = groups.get(id);
    if (group) group.push(card);
    else groups.set(id, [card]);
  }
  for (const cards of groups.values()) {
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

// What the rules read: where the nodes are, their sizes, parents and data, and the form titles that
// make a form a Publish or Unpublish form (restyling changes attributes but no title).
const placementInputs = (graph: Graph) =>
  changeCounter(graph, "placement", {
    events: [
      "node:added",
      "node:removed",
      "node:change:position",
      "node:change:size",
      "node:change:parent",
      "node:change:children",
      "node:change:data",
      "node:change:attrs",
      "model:reseted",
    ],
    matters: titleChangesOnly,
  });

// The count of changes at the end of the last full run of the rules, per graph.
const settledAt = new WeakMap<Graph, number>();

/**
 * Settles every row after a drop or before an export. Only the card the user dropped (if any) is
 * projected into a Publish form it lands near: cards that merely stand near one stay as they are.
 */
export function normalizeGraphState(graph: Graph, document: JsonObject, guideId: string | null | undefined, dropped?: Node): void {
  const inputs = placementInputs(graph);
  const droppedCard = dropped && kindOf(dropped) === "field" && graph.hasCell(dropped) ? dropped : undefined;
  // The rules settle the rows, so running them again on rows that have not moved since changes nothing.
  if (!droppedCard && settledAt.get(graph) === inputs.value) return;
  if (droppedCard) placeDroppedCardNearPublish(graph, document, guideId, droppedCard);
  for (const row of graph.getNodes().filter((n) => kindOf(n) === "known-show" || kindOf(n) === "known-prefill")) {
    const own = ownFormOfKnownRow(graph, row);
    if (own && row.getParent() !== own) {
      detach(row);
      own.addChild(row);
    }
  }
  placeProjections(graph);
  removeDuplicateCards(graph);
  for (const card of [...fieldCards(graph)]) rehomeFieldCard(graph, card);
  for (const form of formNodes(graph)) {
    if (isPublishNode(form)) layoutPublishRows(form);
    else layoutFormRows(form);
  }
  settledAt.set(graph, inputs.value);
}

/**
 * Removes the forms left with nothing of the user's (a card's old form once the card moved out,
 * say), with everything inside them, and returns their FormBox ids. What the graph does not show of
 * a form (triggers, strategy, bounds) is read from its step in the document.
 */
export function removeEmptyUnnamedForms(graph: Graph, document: JsonObject, guideId: string | null | undefined): string[] {
  const forms = formNodes(graph);
  const connected = new Set<Node | undefined>();
  for (const edge of graph.getEdges()) connected.add(edgeSourceForm(graph, edge)).add(edgeTargetForm(graph, edge));
  const guide = findGuide(document, guideId ?? undefined);
  const steps = new Map(guide ? formBoxesOf(guide).map((box) => [box.id, box]) : []);
  const removable = (form: Node): boolean => {
    // The title is the cheapest to read, and most forms have a real one.
    if (!isAutoFormLabel(titleOf(form)) || !isOrdinaryForm(form)) return false;
    const { logicalId, role } = dataOf(form);
    const shown = { label: titleOf(form), role: role ?? null, fields: childFieldCards(form).map((card) => dataOf(card).fieldId ?? "") };
    return holdsNothingOfTheUser({ ...(steps.get(logicalId) ?? {}), ...shown }, connected.has(form));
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
