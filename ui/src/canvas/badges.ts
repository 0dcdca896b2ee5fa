// Path badges (right of a form with two or more ways out) and incoming badges (left of a form with
// two or more ways in), drawn from what the document stores, clamped as the editing model clamps.
import type { Graph, Node } from "@antv/x6";
import { boxOf, dataOf, findDecoration, findForm, formNodes, incomingBadges, pathBadges, patchData, titleOf } from "./cells.ts";
import { addCells } from "./z-order.ts";
import { cellId, graphIdPrefix } from "./cell-ids.ts";
import { canvasCache } from "./canvas-state.ts";
import { cellIndex } from "./cell-index.ts";
import type { FormScope } from "./edit-scope.ts";
import { incomingBadgePosition, pathBadgePosition } from "./geometry.ts";
import {
  clampChoiceBounds,
  clampJoinAmounts,
  countIncoming,
  countOutgoing,
  edgesBetweenForms,
  edgesByEnd,
  findGuide,
  incomingBadgeText,
  joinAmountWarning,
  pathBadgeText,
  type JsonObject,
} from "./model.ts";
import { BADGE_HEIGHT, BADGE_WIDTH } from "./palette.ts";
import { styleForSelection } from "./selection.ts";
import { primeLook } from "./style-cache.ts";
import { incomingBadgeStyle, pathBadgeStyle } from "./styles.ts";

export interface SelectionSlots {
  formId?: string | null;
  fieldId?: string | null;
  outgoingBadgeFormId?: string | null;
  incomingBadgeFormId?: string | null;
  role?: string | null;
}

interface GuideView {
  step: (formId: string) => JsonObject | undefined;
  /** The edges leaving a form and those reaching it, each found once per sync. */
  from: (formId: string) => JsonObject[];
  to: (formId: string) => JsonObject[];
}

// The two badge syncs run one after the other on the same document; the second reuses the view of
// the guide the first made, unless a form came, went or changed its id in between (which leaves
// the canvas's lookups with another count of forms, or new lookups).
interface LastView {
  document: JsonObject;
  guideId: string | null | undefined;
  scope: FormScope;
  forms: object;
  count: number;
  view: GuideView;
}

/** With `among` (and no scope), paths are counted between those forms rather than those on the canvas. */
function guideView(graph: Graph, document: JsonObject, guideId: string | null | undefined, scope: FormScope, among?: ReadonlySet<string>): GuideView {
  const last = canvasCache(graph, "guide-view", () => ({ view: undefined as LastView | undefined }));
  const forms = among ?? cellIndex(graph);
  const seen = last.view;
  const count = among ? among.size : cellIndex(graph).formById.size;
  const same = seen && seen.document === document && seen.guideId === guideId && seen.scope === scope;
  if (same && seen.forms === forms && seen.count === count) return seen.view;
  const view = buildGuideView(graph, document, guideId, scope, among);
  last.view = { document, guideId, scope, forms, count, view };
  return view;
}

/**
 * The view of the guide's FormBoxes and of the edges between forms on the canvas that touch `scope`;
 * without a scope, of every edge between the forms `among` (or on the canvas).
 */
function buildGuideView(graph: Graph, document: JsonObject, guideId: string | null | undefined, scope: FormScope, among?: ReadonlySet<string>): GuideView {
  const guide = findGuide(document, guideId ?? undefined);
  const steps = new Map<string, JsonObject>();
  for (const s of Array.isArray(guide?.steps) ? guide.steps : []) {
    if (typeof s === "object" && s !== null && !Array.isArray(s) && typeof s.id === "string" && (!scope || scope.has(s.id)) && !steps.has(s.id)) steps.set(s.id, s);
  }
  const all = Array.isArray(guide?.edges) ? guide.edges : [];
  const touches = (edge: unknown) => {
    const { from, to } = (typeof edge === "object" && edge !== null ? edge : {}) as { from?: unknown; to?: unknown };
    return scope!.has(from as string) || scope!.has(to as string);
  };
  const near = scope ? all.filter(touches) : all;
  const ends = (edge: unknown) => {
    const { from, to } = edge as { from?: unknown; to?: unknown };
    return [from, to].filter((v): v is string => typeof v === "string");
  };
  const formIds = scope ? near.flatMap(ends).filter((id) => findForm(graph, id)) : (among ?? formNodes(graph).map((f) => dataOf(f).logicalId ?? ""));
  const edges = edgesBetweenForms(near, formIds);
  const from = edgesByEnd(edges, "from");
  const to = edgesByEnd(edges, "to");
  return { step: (formId) => steps.get(formId), from: (formId) => from.get(formId) ?? [], to: (formId) => to.get(formId) ?? [] };
}

const badgeBody = (graph: Graph, kind: string, formId: string, at: { x: number; y: number }) => ({
  id: cellId(graphIdPrefix(graph), `${kind}:${formId}`),
  shape: "rect",
  x: at.x,
  y: at.y,
  width: BADGE_WIDTH,
  height: BADGE_HEIGHT,
  zIndex: 8,
});

function placeBadge(graph: Graph, form: Node, badge: Node | undefined, kind: string, at: (f: ReturnType<typeof boxOf>) => { x: number; y: number }) {
  const formId = dataOf(form).logicalId;
  const target = badge ?? findDecoration(graph, kind, formId);
  if (!target) return;
  const p = at(boxOf(form));
  const now = target.getPosition();
  if (now.x !== p.x || now.y !== p.y) target.setPosition(p.x, p.y);
}

export const placePathBadge = (graph: Graph, form: Node, badge?: Node) =>
  placeBadge(graph, form, badge, "path-badge", pathBadgePosition);
export const placeIncomingBadge = (graph: Graph, form: Node, badge?: Node) =>
  placeBadge(graph, form, badge, "incoming-badge", incomingBadgePosition);

function removeUnused(graph: Graph, badges: Node[], kept: Set<string>) {
  const gone = badges.filter((b) => !kept.has(dataOf(b).formId ?? ""));
  if (gone.length > 0) graph.removeCells(gone);
}

function restyleForSelection(graph: Graph, s: SelectionSlots) {
  styleForSelection(graph, s.formId, s.fieldId, s.outgoingBadgeFormId, s.role, s.incomingBadgeFormId);
}

/** The badges `forms` have, brought up to date or, in `created`, made and not yet added. */
interface DrawnBadges {
  kept: Set<string>;
  created: Node[];
}

/** The forms in `scope` that are on the canvas, or every form. */
function formsIn(graph: Graph, scope: FormScope): Node[] {
  if (!scope) return formNodes(graph);
  return [...scope].flatMap((id) => findForm(graph, id) ?? []);
}

/** The badges of `kind` that the forms in `scope` have, or every badge of that kind. */
function badgesIn(graph: Graph, kind: string, scope: FormScope): Node[] {
  if (!scope) return kind === "path-badge" ? pathBadges(graph) : incomingBadges(graph);
  return [...scope].flatMap((id) => findDecoration(graph, kind, id) ?? []);
}

/**
 * Replaces the badges of `kind` the forms in `scope` have by those `draw` gives them, styled for the
 * selection; without a scope, those of every form.
 */
function syncBadges(graph: Graph, kind: string, draw: (forms: readonly Node[]) => DrawnBadges, s: SelectionSlots, scope: FormScope): void {
  const existing = badgesIn(graph, kind, scope);
  const { kept, created } = draw(formsIn(graph, scope));
  removeUnused(graph, existing, kept);
  addCells(graph, created);
  restyleForSelection(graph, s);
}

export function syncPathBadges(graph: Graph, document: JsonObject, guideId: string | null | undefined, s: SelectionSlots, scope?: FormScope): void {
  const view = guideView(graph, document, guideId, scope);
  syncBadges(graph, "path-badge", (forms) => drawPathBadges(graph, view, forms), s, scope);
}

export function syncIncomingBadges(graph: Graph, document: JsonObject, guideId: string | null | undefined, s: SelectionSlots, scope?: FormScope): void {
  const view = guideView(graph, document, guideId, scope);
  syncBadges(graph, "incoming-badge", (forms) => drawIncomingBadges(graph, view, forms), s, scope);
}

/**
 * Draws the badges of `forms` alone, which were just added unselected: no other badge changes. The
 * paths are counted between the forms `among`, which a load that adds its forms in steps gives as
 * every form it will show, so that each badge is drawn as the load leaves it.
 */
export function addBadges(graph: Graph, document: JsonObject, guideId: string | null | undefined, forms: readonly Node[], among: ReadonlySet<string>): void {
  const view = guideView(graph, document, guideId, undefined, among);
  addCells(graph, [...drawPathBadges(graph, view, forms).created, ...drawIncomingBadges(graph, view, forms).created]);
}

function drawPathBadges(graph: Graph, view: GuideView, forms: readonly Node[]): DrawnBadges {
  const kept = new Set<string>();
  const created: Node[] = [];
  for (const form of forms) {
    const formId = dataOf(form).logicalId;
    if (!formId) continue;
    const out = countOutgoing(view.from(formId).filter((e) => e.to !== formId), formId);
    if (out.outCount < 2) continue;
    const step = view.step(formId) ?? {};
    const text = pathBadgeText(clampChoiceBounds(out.alwaysOutCount, out.outCount, { chooseMin: step.chooseMin, chooseMax: step.chooseMax }));
    const badge = findDecoration(graph, "path-badge", formId);
    if (badge) {
      if (titleOf(badge) !== text) badge.attr("label/text", text);
      placePathBadge(graph, form, badge);
    } else {
      const made = graph.createNode({
        ...badgeBody(graph, "path-badge", formId, pathBadgePosition(boxOf(form))),
        attrs: pathBadgeStyle(false, text),
        data: { kind: "path-badge", formId },
      });
      // The same key as the selection highlight uses for an unselected badge.
      primeLook(made, "look", "false");
      created.push(made);
    }
    kept.add(formId);
  }
  return { kept, created };
}

function drawIncomingBadges(graph: Graph, view: GuideView, forms: readonly Node[]): DrawnBadges {
  const kept = new Set<string>();
  const created: Node[] = [];
  for (const form of forms) {
    const formId = dataOf(form).logicalId;
    if (!formId) continue;
    const inc = countIncoming(view.to(formId), formId);
    if (inc.inCount < 2) continue;
    const step = view.step(formId) ?? {};
    const amounts = clampJoinAmounts(inc.alwaysInCount, inc.inCount, {
      continueAmount: step.continueAmount,
      cancelAmount: step.cancelAmount,
    });
    const text = incomingBadgeText(amounts);
    const warn = joinAmountWarning(amounts) !== undefined;
    const badge = findDecoration(graph, "incoming-badge", formId);
    if (badge) {
      if (titleOf(badge) !== text) badge.attr("label/text", text);
      if (dataOf(badge).warn !== warn) patchData(badge, { warn });
      placeIncomingBadge(graph, form, badge);
    } else {
      const made = graph.createNode({
        ...badgeBody(graph, "incoming-badge", formId, incomingBadgePosition(boxOf(form))),
        attrs: incomingBadgeStyle(false, warn, text),
        data: { kind: "incoming-badge", formId, warn },
      });
      primeLook(made, "look", `false|${warn}`);
      created.push(made);
    }
    kept.add(formId);
  }
  return { kept, created };
}
