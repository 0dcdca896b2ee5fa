// The editing canvas: graph set-up, the selection it mirrors to its host, the gestures, committing
// the graph as a new document and redrawing from the document the host passes back.
import { Graph, type Cell, type Edge, type Node } from "@antv/x6";
import { Selection } from "@antv/x6-plugin-selection";
import { Snapline } from "@antv/x6-plugin-snapline";
import { syncIncomingBadges, syncPathBadges, placeIncomingBadge, placePathBadge } from "./badges.ts";
import { roleChipState } from "./canvasState.ts";
import { profileList, type FlowGuideCanvasProps } from "./canvasProps.ts";
import { dataOf, findFieldCard, findForm, formIdOf, formNodes, kindOf, parentForm, patchData, ROW_KINDS, boxOf, isPublishOrUnpublishNode } from "./cells.ts";
import { attachBetween, validateConnection, validateNewEdge } from "./connecting.ts";
import { edgeSourceForm, edgeTargetForm, formAtPoint, hasEdgeBetween } from "./edgeEnds.ts";
import { isRouting, rememberStepRefOffset, rememberStepRefOffsets, routeEdges } from "./edgeRouting.ts";
import { exportFlowGraph, safeNormalizeGraphState } from "./exportGraph.ts";
import { justifyEmbeddedField, nearbyPublishForm, removeEmptyUnnamedForms, findParent } from "./fieldPlacement.ts";
import { containsPoint } from "./geometry.ts";
import { showFlowGraph } from "./cell-patch.ts";
import { refreshFieldCards, refreshFormTitles } from "./loadGraph.ts";
import {
  addPublishField,
  countIncoming,
  countOutgoing,
  documentToFlowGraph,
  edgesBetweenForms,
  findGuide,
  flowGraphToDocument,
  normalizeFlowGuides,
  roleName,
  sameJsonText,
  setEdgeKind,
  type JsonObject,
} from "./model.ts";
import { applyMonitorOverlay } from "./monitorOverlay.ts";
import { DEFAULT_ZOOM } from "./palette.ts";
import { placeRoleChip, styleRoleChip, syncRoleChips } from "./roleChips.ts";
import { applySelectionStyles, formIdOfSelection, restoreSelection } from "./selection.ts";
import { drawAroundView } from "./renderArea.ts";
import { registerCanvasShapes } from "./shapes.ts";
import { followPress } from "./pressTracking.ts";
import { edgeStyle } from "./styles.ts";

const MOVABLE_KINDS = ["step", "field", "field-projection", "known-show", "known-prefill", "step-ref"];
const UNSELECTABLE_KINDS = ["path-badge", "incoming-badge", "role-chip"];
const REBUILD_GUARD_MS = 50;
const CLICK_THROTTLE_MS = 120;
const PORT_HIDE_MS = 160;
const EDGE_DRAG_START_PX = 8;
const BLANK_CLICK_SLOP_PX = 12;
export const FIELD_DRAG_CLASS = "canvas-host-wrap--field-drag";

type Id = string | null;

interface Slots {
  formId: Id;
  fieldId: Id;
  outgoingBadgeFormId: Id;
  incomingBadgeFormId: Id;
  role: Id;
}

/** What the overlays layer (editors, buttons, zoom toolbar) is told about. */
export interface CanvasHooks {
  onZoomChange(): void;
  onRedrawn(): void;
  onModeLeftEdit(): void;
  openRoleEditor(chip: Node): void;
  openFieldLabelEditor(card: Node): void;
  openFormTitleEditor(form: Node): void;
  scrollFormIntoView(formId: string): void;
}

const noHooks: CanvasHooks = {
  onZoomChange() {},
  onRedrawn() {},
  onModeLeftEdit() {},
  openRoleEditor() {},
  openFieldLabelEditor() {},
  openFormTitleEditor() {},
  scrollFormIntoView() {},
};

const hasModifier = (e: { shiftKey?: boolean; metaKey?: boolean; ctrlKey?: boolean }) => e.shiftKey === true || e.metaKey === true || e.ctrlKey === true;
const isPrimaryButton = (e: { button?: number }) => e.button === undefined || e.button === 0 || e.button === -1;
const now = () => performance.now();

export class CanvasController {
  readonly graph: Graph;
  private props: FlowGuideCanvasProps;
  hooks: CanvasHooks = noHooks;
  private slots: Slots = { formId: null, fieldId: null, outgoingBadgeFormId: null, incomingBadgeFormId: null, role: null };
  private rebuilding = false;
  private rebuildCount = 0;
  private programmatic = false;
  private programmaticDepth = 0;
  private connecting = false;
  private shownPortsForm: Node | undefined;
  private hideTimer: ReturnType<typeof setTimeout> | undefined;
  private generation = 0;
  private lastBlankClick = -Infinity;
  private lastEdgeClick = -Infinity;
  private fieldDragging = false;
  private handedBack: unknown;
  // The document last read from the cells and handed to the host: the cells show it already.
  private committed: unknown;
  private disposed = false;
  private timers = new Set<ReturnType<typeof setTimeout>>();
  private releasePress: (() => void) | undefined;

  constructor(
    private readonly container: HTMLElement,
    private readonly wrapper: HTMLElement,
    props: FlowGuideCanvasProps,
  ) {
    this.props = props;
    roleChipState.editable = this.editable;
    this.graph = this.createGraph();
    this.subscribe();
  }

  get editable(): boolean {
    return this.props.mode !== "monitor";
  }

  get isRebuilding(): boolean {
    return this.rebuilding || this.rebuildCount > 0;
  }

  get currentProps(): FlowGuideCanvasProps {
    return this.props;
  }

  get selection(): Readonly<Slots> {
    return this.slots;
  }

  private createGraph(): Graph {
    registerCanvasShapes();
    const graph: Graph = new Graph({
      container: this.container,
      autoResize: true,
      grid: { visible: true, type: "dot", size: 10, args: { color: "#d4c8bc", thickness: 1 } },
      panning: { enabled: false },
      mousewheel: { enabled: true, modifiers: ["ctrl", "meta"], zoomAtMousePosition: true },
      interacting: {
        magnetConnectable: () => this.editable,
        edgeMovable: false,
        edgeLabelMovable: false,
        nodeMovable: (view) => this.editable && MOVABLE_KINDS.includes(kindOf(view.cell) ?? ""),
      },
      connecting: {
        snap: true,
        allowBlank: true,
        allowLoop: true,
        allowNode: true,
        allowPort: true,
        allowEdge: false,
        allowMulti: true,
        highlight: true,
        connector: "rounded",
        anchor: "center",
        connectionPoint: "anchor",
        validateMagnet: () => this.editable,
        createEdge: () => {
          this.setConnecting(true);
          const kind = this.props.edgeKind;
          return graph.createEdge({ shape: "edge", zIndex: 0, attrs: edgeStyle(kind), data: { kind } });
        },
        validateConnection: ({ sourceCell, targetCell }) =>
          validateConnection(graph, this.editable, this.props.edgeKind, sourceCell ?? null, targetCell ?? null),
        validateEdge: ({ edge }) => this.editable && validateNewEdge(graph, edge),
      },
      embedding: { enabled: true, findParent: ({ node }) => findParent(graph, node) },
    });
    graph.zoomTo(DEFAULT_ZOOM);
    graph.use(
      new Selection({
        enabled: true,
        multiple: false,
        rubberband: false,
        selectNodeOnMoved: true,
        modifiers: ["ctrl", "meta"],
        filter: (cell: Cell) => cell.isNode() && !UNSELECTABLE_KINDS.includes(kindOf(cell) ?? ""),
      }),
    );
    graph.use(new Snapline({ enabled: true }));
    drawAroundView(graph);
    return graph;
  }

  // ---- selection -------------------------------------------------------------------------------

  private withProgrammaticSelection(change: () => void): void {
    this.programmaticDepth++;
    this.programmatic = true;
    try {
      change();
    } finally {
      this.programmatic = false;
      queueMicrotask(() => this.programmaticDepth--);
    }
  }

  applyStyles(): void {
    const s = this.slots;
    applySelectionStyles(this.graph, s.formId, s.fieldId, s.outgoingBadgeFormId, s.role, s.incomingBadgeFormId);
    if (!this.editable) applyMonitorOverlay(this.graph, this.props.formBoxStats ?? []);
  }

  private showSelection(cell: Node | undefined): void {
    this.withProgrammaticSelection(() => {
      this.graph.cleanSelection();
      if (cell) this.graph.select(cell);
      this.applyStyles();
    });
  }

  selectForm(id: Id): void {
    const p = this.props;
    this.slots.role = null;
    roleChipState.primaryFormId = undefined;
    p.onSelectedRoleChange?.(null);
    this.slots = { formId: id, fieldId: null, outgoingBadgeFormId: null, incomingBadgeFormId: null, role: null };
    p.onSelectedFormChange(id);
    p.onSelectedFieldChange?.(null);
    p.onSelectedOutgoingBadgeChange?.(null);
    p.onSelectedIncomingBadgeChange?.(null);
    this.showSelection(findForm(this.graph, id));
  }

  selectField(fieldId: string): void {
    const p = this.props;
    const card = findFieldCard(this.graph, fieldId);
    const form = formIdOf(card);
    this.slots.role = null;
    p.onSelectedRoleChange?.(null);
    this.slots.fieldId = fieldId;
    this.slots.outgoingBadgeFormId = null;
    this.slots.incomingBadgeFormId = null;
    if (form !== undefined) {
      this.slots.formId = form;
      p.onSelectedFormChange(form);
    }
    p.onSelectedFieldChange?.(fieldId);
    p.onSelectedOutgoingBadgeChange?.(null);
    p.onSelectedIncomingBadgeChange?.(null);
    this.showSelection(card);
  }

  selectOutgoingBadge(formId: string): void {
    const p = this.props;
    this.slots.role = null;
    p.onSelectedRoleChange?.(null);
    this.slots = { formId, fieldId: null, outgoingBadgeFormId: formId, incomingBadgeFormId: null, role: null };
    p.onSelectedOutgoingBadgeChange?.(formId);
    p.onSelectedIncomingBadgeChange?.(null);
    p.onSelectedFormChange(formId);
    p.onSelectedFieldChange?.(null);
    this.showSelection(undefined);
  }

  selectIncomingBadge(formId: string): void {
    const p = this.props;
    this.slots.role = null;
    p.onSelectedRoleChange?.(null);
    this.slots = { formId, fieldId: null, outgoingBadgeFormId: null, incomingBadgeFormId: formId, role: null };
    p.onSelectedIncomingBadgeChange?.(formId);
    p.onSelectedOutgoingBadgeChange?.(null);
    p.onSelectedFormChange(formId);
    p.onSelectedFieldChange?.(null);
    this.showSelection(undefined);
  }

  selectRole(role: Id, primaryFormId: Id): void {
    const p = this.props;
    const name = role === null ? null : roleName(role);
    this.slots = { formId: null, fieldId: null, outgoingBadgeFormId: null, incomingBadgeFormId: null, role: name };
    p.onSelectedRoleChange?.(name);
    p.onSelectedFormChange(null);
    p.onSelectedFieldChange?.(null);
    p.onSelectedOutgoingBadgeChange?.(null);
    p.onSelectedIncomingBadgeChange?.(null);
    this.withProgrammaticSelection(() => {
      this.graph.cleanSelection();
      this.applyStyles();
      // The styles forget the primary chip only without a role; set it after, so it survives.
      roleChipState.primaryFormId = name !== null ? (primaryFormId ?? undefined) : undefined;
      for (const chip of this.graph.getNodes().filter((n) => kindOf(n) === "role-chip")) styleRoleChip(this.graph, chip, name);
    });
  }

  // ---- events ----------------------------------------------------------------------------------

  private subscribe(): void {
    const g = this.graph;
    g.on("node:mousedown", ({ e, node }) => this.onNodePress(e as unknown as MouseEvent, node));
    g.on("node:dblclick", ({ e, node }) => this.onNodeDoubleClick(e as unknown as MouseEvent, node));
    g.on("selection:changed", () => this.onSelectionChanged());
    g.on("node:mouseenter", ({ node }) => this.onNodeEnter(node));
    g.on("node:mouseleave", ({ node }) => this.onNodeLeave(node));
    g.on("node:move", ({ node }) => this.onNodeMoveStart(node));
    g.on("node:change:position", ({ node }) => this.onNodePositionChange(node));
    g.on("node:moved", ({ node }) => this.onNodeMoved(node));
    g.on("node:embedded", ({ node }) => {
      this.clearFieldDrag();
      this.handleNodeDrop(node);
    });
    g.on("blank:mousedown", ({ e }) => this.onBlankPress(e as unknown as MouseEvent));
    g.on("edge:mousedown", ({ e, edge }) => this.onEdgePress(e as unknown as MouseEvent, edge));
    g.on("edge:connected", () => this.afterEdgeChange());
    g.on("edge:removed", () => {
      if (isRouting() || this.isRebuilding) return;
      this.afterEdgeChange();
    });
    g.on("scale", () => this.hooks.onZoomChange());
    g.on("translate", () => this.hooks.onZoomChange());
  }

  onNodePress(e: MouseEvent, node: Node): void {
    if (this.isRebuilding || hasModifier(e)) return;
    const d = dataOf(node);
    switch (d.kind) {
      case "path-badge":
        if (d.formId) this.selectOutgoingBadge(d.formId);
        return;
      case "incoming-badge":
        if (d.formId) this.selectIncomingBadge(d.formId);
        return;
      case "role-chip":
        if (this.editable && this.isRoleChipEditable(node) && this.isRoleChipExpanded(node)) {
          e.preventDefault();
          e.stopPropagation();
          this.hooks.openRoleEditor(node);
          return;
        }
        this.selectRole(d.role || "Starter", d.formId ?? null);
        return;
      case "field-projection":
      case "known-show":
      case "known-prefill":
        this.selectForm(formIdOf(node) ?? null);
        return;
      case "step-ref":
        this.selectForm(d.sourceLogicalId ?? null);
        return;
      case "field":
        if (d.fieldId) this.selectField(d.fieldId);
        return;
      default:
        this.selectForm(formIdOf(node) ?? null);
    }
  }

  private isRoleChipEditable(chip: Node): boolean {
    if (roleName(dataOf(chip).role) !== "System") return true;
    return isPublishOrUnpublishNode(findForm(this.graph, dataOf(chip).formId));
  }

  private isRoleChipExpanded(chip: Node): boolean {
    const formId = dataOf(chip).formId;
    return roleChipState.editingFormId === formId || (formId !== undefined && roleChipState.hovered.has(formId)) || chip.getSize().width > 29;
  }

  private onNodeDoubleClick(e: MouseEvent, node: Node): void {
    if (!this.editable || this.isRebuilding) return;
    const kind = kindOf(node);
    if (kind === "step-ref") this.selectForm(dataOf(node).targetLogicalId ?? null);
    else if (kind === "field") this.hooks.openFieldLabelEditor(node);
    else if (kind === "step") this.hooks.openFormTitleEditor(node);
    else return;
    e.preventDefault();
    e.stopPropagation();
  }

  private onSelectionChanged(): void {
    if (this.isRebuilding || this.programmatic || this.programmaticDepth > 0) return;
    const p = this.props;
    const selected = this.graph.getSelectedCells().filter((c): c is Node => c.isNode());
    const card = [...selected].reverse().find((c) => kindOf(c) === "field");
    if (card) {
      const fieldId = dataOf(card).fieldId ?? null;
      const form = formIdOf(card) ?? null;
      this.slots = { formId: form ?? this.slots.formId, fieldId, outgoingBadgeFormId: null, incomingBadgeFormId: null, role: null };
      p.onSelectedRoleChange?.(null);
      this.applyStyles();
      p.onSelectedFieldChange?.(fieldId);
      p.onSelectedOutgoingBadgeChange?.(null);
      p.onSelectedIncomingBadgeChange?.(null);
      if (form !== null) p.onSelectedFormChange(form);
      return;
    }
    const form = formIdOfSelection(this.graph) ?? null;
    this.slots = { formId: form, fieldId: null, outgoingBadgeFormId: null, incomingBadgeFormId: null, role: null };
    p.onSelectedRoleChange?.(null);
    this.applyStyles();
    p.onSelectedFieldChange?.(null);
    p.onSelectedOutgoingBadgeChange?.(null);
    p.onSelectedIncomingBadgeChange?.(null);
    p.onSelectedFormChange(form);
  }

  // ---- hover and ports -------------------------------------------------------------------------

  private setPortsVisible(form: Node, visible: boolean): void {
    for (const port of ["left", "right"]) {
      if (form.hasPort(port)) form.setPortProp(port, "attrs/circle/style/visibility", visible ? "visible" : "hidden");
    }
  }

  private setConnecting(on: boolean): void {
    this.connecting = on;
    for (const form of formNodes(this.graph)) this.setPortsVisible(form, on);
    if (!on) this.shownPortsForm = undefined;
  }

  private onNodeEnter(node: Node): void {
    const kind = kindOf(node);
    if (kind === "role-chip") return this.setChipHover(node, true);
    if (!this.editable || (kind !== "step" && kind !== "field")) return;
    const form = kind === "step" ? node : parentForm(node);
    if (!form) return;
    clearTimeout(this.hideTimer);
    if (this.shownPortsForm && this.shownPortsForm !== form && !this.connecting) this.setPortsVisible(this.shownPortsForm, false);
    this.shownPortsForm = form;
    this.setPortsVisible(form, true);
  }

  private onNodeLeave(node: Node): void {
    const kind = kindOf(node);
    if (kind === "role-chip") return this.setChipHover(node, false);
    if (!this.editable || this.connecting || (kind !== "step" && kind !== "field")) return;
    const form = kind === "step" ? node : parentForm(node);
    clearTimeout(this.hideTimer);
    this.hideTimer = this.later(PORT_HIDE_MS, () => {
      if (form && this.shownPortsForm === form && !this.connecting) {
        this.setPortsVisible(form, false);
        this.shownPortsForm = undefined;
      }
    });
  }

  private setChipHover(chip: Node, on: boolean): void {
    const formId = dataOf(chip).formId;
    if (!formId || roleChipState.editingFormId === formId || roleChipState.hovered.has(formId) === on) return;
    if (on) roleChipState.hovered.add(formId);
    else roleChipState.hovered.delete(formId);
    const corner = chip.getPosition();
    styleRoleChip(this.graph, chip, this.slots.role);
    chip.setPosition(corner.x, corner.y);
  }

  // ---- dragging --------------------------------------------------------------------------------

  private onNodeMoveStart(node: Node): void {
    if (!this.editable || this.fieldDragging || !ROW_KINDS.includes(kindOf(node) ?? "")) return;
    this.fieldDragging = true;
    this.wrapper.classList.add(FIELD_DRAG_CLASS);
  }

  private clearFieldDrag(): void {
    this.fieldDragging = false;
    this.wrapper.classList.remove(FIELD_DRAG_CLASS);
  }

  private onNodePositionChange(node: Node): void {
    if (this.isRebuilding) return;
    try {
      justifyEmbeddedField(node);
    } catch (error) {
      console.error("justifyEmbeddedField failed", error);
    }
    if (kindOf(node) === "step" && !isRouting()) {
      placePathBadge(this.graph, node);
      placeIncomingBadge(this.graph, node);
      placeRoleChip(this.graph, node);
      routeEdges(this.graph);
    }
  }

  private onNodeMoved(node: Node): void {
    this.clearFieldDrag();
    const kind = kindOf(node);
    if (kind === "step-ref") return rememberStepRefOffset(this.graph, node);
    if (kind === "path-badge" || kind === "incoming-badge" || kind === "role-chip") return;
    this.handleNodeDrop(node);
    routeEdges(this.graph);
  }

  handleNodeDrop(node: Node): void {
    if (this.isRebuilding || !this.graph.hasCell(node)) return;
    const p = this.props;
    const dropped = kindOf(node) === "field" ? node : undefined;
    const publish = dropped ? nearbyPublishForm(this.graph, dropped) : undefined;
    const noted = publish && dropped ? { formId: dataOf(publish).logicalId, fieldId: dataOf(dropped).fieldId } : undefined;
    safeNormalizeGraphState(this.graph, p.document, p.guideId, dropped);

    const first = this.graph.getSelectedCells().find((c): c is Node => c.isNode());
    let chosen: string | undefined;
    let field: Id = null;
    if (first && kindOf(first) === "field" && noted && dataOf(first).fieldId === noted.fieldId) chosen = noted.formId;
    else if (first && kindOf(first) === "field") {
      chosen = formIdOf(first);
      field = dataOf(first).fieldId ?? null;
    } else if (first) chosen = formIdOf(first);
    else chosen = formIdOfSelection(this.graph);

    const selectedBefore = this.slots.formId;
    removeEmptyUnnamedForms(this.graph);
    if (chosen !== undefined && findForm(this.graph, chosen)) {
      this.slots = { ...this.slots, formId: chosen, fieldId: field, role: null };
      p.onSelectedFormChange(chosen);
      p.onSelectedFieldChange?.(field);
      this.applyStyles();
    } else if (selectedBefore !== null && !findForm(this.graph, selectedBefore)) {
      this.selectForm(null);
    }

    if (noted?.formId && noted.fieldId) {
      if (!this.editable) return;
      const model = exportFlowGraph(this.graph, p.document, p.guideId);
      const written = flowGraphToDocument(p.document, model, p.guideId);
      const next = addPublishField(written, noted.formId, noted.fieldId, p.guideId);
      p.onChange(next);
      this.refreshDecorations(next);
    } else {
      this.commitGraph();
    }
    this.hooks.onRedrawn();
  }

  // ---- panning and blank clicks ----------------------------------------------------------------

  private onBlankPress(e: MouseEvent): void {
    if (this.isRebuilding || hasModifier(e) || !isPrimaryButton(e)) return;
    const start = { x: e.clientX, y: e.clientY };
    let last = start;
    let moved = false;
    this.container.classList.add("is-panning");
    const move = (ev: MouseEvent | PointerEvent) => {
      const dx = ev.clientX - last.x;
      const dy = ev.clientY - last.y;
      if (dx === 0 && dy === 0) return;
      moved = true;
      last = { x: ev.clientX, y: ev.clientY };
      const t = this.graph.translate();
      this.graph.translate(t.tx + dx, t.ty + dy);
    };
    const up = (ev: MouseEvent | PointerEvent) => {
      const near = Math.hypot(ev.clientX - start.x, ev.clientY - start.y) <= BLANK_CLICK_SLOP_PX;
      if (!moved && near) this.onBlankClick(this.graph.clientToLocal(ev.clientX, ev.clientY));
    };
    this.releasePress?.();
    this.releasePress = followPress(move, up, () => {
      this.container.classList.remove("is-panning");
      this.releasePress = undefined;
    });
  }

  onBlankClick(point: { x: number; y: number }): void {
    if (this.isRebuilding) return;
    const t = now();
    if (t - this.lastBlankClick < CLICK_THROTTLE_MS) return;
    this.lastBlankClick = t;
    const form = formNodes(this.graph).find((f) => containsPoint(boxOf(f), point));
    if (form) {
      this.selectForm(dataOf(form).logicalId ?? null);
    } else {
      this.selectForm(null);
      if (this.editable && removeEmptyUnnamedForms(this.graph).length > 0) this.commitGraph();
    }
    this.hooks.onRedrawn();
  }

  // ---- edges -----------------------------------------------------------------------------------

  private afterEdgeChange(): void {
    if (this.connecting) this.setConnecting(false);
    routeEdges(this.graph);
    this.commitGraph();
    this.hooks.onRedrawn();
  }

  private onEdgePress(e: MouseEvent, edge: Edge): void {
    if (!this.editable || this.isRebuilding || hasModifier(e) || !isPrimaryButton(e) || this.connecting) return;
    const press = this.graph.clientToLocal(e.clientX, e.clientY);
    const startClient = { x: e.clientX, y: e.clientY };
    const sourcePoint = edge.getSourcePoint();
    const targetPoint = edge.getTargetPoint();
    const movesSource = Math.hypot(press.x - sourcePoint.x, press.y - sourcePoint.y) <= Math.hypot(press.x - targetPoint.x, press.y - targetPoint.y);
    const fixed = movesSource ? edgeTargetForm(this.graph, edge) : edgeSourceForm(this.graph, edge);
    const saved = { source: { ...edge.getSource() }, target: { ...edge.getTarget() }, data: { ...dataOf(edge) } };
    let dragging = false;
    const move = (ev: MouseEvent | PointerEvent) => {
      if (!dragging && Math.hypot(ev.clientX - startClient.x, ev.clientY - startClient.y) <= EDGE_DRAG_START_PX) return;
      if (!dragging) {
        dragging = true;
        this.setConnecting(true);
      }
      const p = this.graph.clientToLocal(ev.clientX, ev.clientY);
      if (movesSource) edge.setSource({ x: p.x, y: p.y });
      else edge.setTarget({ x: p.x, y: p.y });
    };
    const up = (ev: MouseEvent | PointerEvent) => {
      if (!dragging) return this.onEdgeClick(edge);
      this.finishEdgeEndDrag(edge, movesSource, fixed, saved, this.graph.clientToLocal(ev.clientX, ev.clientY));
    };
    this.releasePress?.();
    this.releasePress = followPress(move, up, () => (this.releasePress = undefined));
  }

  private finishEdgeEndDrag(
    edge: Edge,
    movesSource: boolean,
    fixed: Node | undefined,
    saved: { source: Edge.TerminalData; target: Edge.TerminalData; data: ReturnType<typeof dataOf> },
    point: { x: number; y: number },
  ): void {
    const under = formAtPoint(this.graph, point);
    const source = movesSource ? under : fixed;
    const target = movesSource ? fixed : under;
    const kind = saved.data.kind ?? "always";
    const putBack = () => {
      edge.setSource(saved.source);
      edge.setTarget(saved.target);
      edge.setData(saved.data, { overwrite: true });
      routeEdges(this.graph);
      this.setConnecting(false);
    };
    if (!source || !target || !dataOf(source).logicalId || !dataOf(target).logicalId) return putBack();
    if (dataOf(source).logicalId === saved.data.fromLogicalId && dataOf(target).logicalId === saved.data.toLogicalId) return putBack();
    if (source === target && kind !== "choice") return putBack();
    if (hasEdgeBetween(this.graph, source, target, edge)) return putBack();
    rememberStepRefOffsets(this.graph);
    attachBetween(this.graph, edge, source, target);
    this.setConnecting(false);
    this.commitGraph();
    this.hooks.onRedrawn();
  }

  private onEdgeClick(edge: Edge): void {
    if (!this.graph.hasCell(edge)) return;
    const t = now();
    if (t - this.lastEdgeClick < CLICK_THROTTLE_MS) return;
    this.lastEdgeClick = t;
    const d = dataOf(edge);
    const kind = d.kind === "choice" ? "always" : "choice";
    const from = dataOf(edgeSourceForm(this.graph, edge)).logicalId || d.fromLogicalId;
    const to = dataOf(edgeTargetForm(this.graph, edge)).logicalId || d.toLogicalId;
    if (from && to && from === to) return;
    rememberStepRefOffsets(this.graph);
    patchData(edge, { kind });
    edge.setAttrs(edgeStyle(kind));
    if (!from || !to) return;
    const p = this.props;
    const next = setEdgeKind(p.document, from, to, kind, p.guideId);
    if (next === p.document) return;
    rememberStepRefOffsets(this.graph);
    this.committed = next;
    p.onChange(next);
    syncPathBadges(this.graph, next, p.guideId, this.slots);
    syncIncomingBadges(this.graph, next, p.guideId, this.slots);
  }

  // ---- committing and redrawing ----------------------------------------------------------------

  private refreshDecorations(document: JsonObject): void {
    const p = this.props;
    syncPathBadges(this.graph, document, p.guideId, this.slots);
    syncIncomingBadges(this.graph, document, p.guideId, this.slots);
    syncRoleChips(this.graph, document, p.guideId, this.slots.role);
  }

  commitGraph(): void {
    if (!this.editable || this.isRebuilding) return;
    const p = this.props;
    const model = exportFlowGraph(this.graph, p.document, p.guideId);
    const next = flowGraphToDocument(p.document, model, p.guideId);
    this.committed = next;
    p.onChange(next);
    this.refreshDecorations(next);
    const guide = findGuide(next, p.guideId);
    const ids = formNodes(this.graph).map((f) => dataOf(f).logicalId ?? "");
    const edges = edgesBetweenForms(Array.isArray(guide?.edges) ? guide.edges : [], ids);
    const out = this.slots.outgoingBadgeFormId;
    if (out !== null && countOutgoing(edges, out).outCount < 2) {
      this.slots.outgoingBadgeFormId = null;
      this.slots.incomingBadgeFormId = null;
      p.onSelectedOutgoingBadgeChange?.(null);
    }
    const inc = this.slots.incomingBadgeFormId;
    if (inc !== null && countIncoming(edges, inc).inCount < 2) {
      this.slots.incomingBadgeFormId = null;
      p.onSelectedIncomingBadgeChange?.(null);
    }
  }

  /** Builds the cells from the document; gives a normalised or newly positioned document back first. */
  redraw(): void {
    const generation = ++this.generation;
    const p = this.props;
    const profiles = profileList(p);
    const own = p.document === this.committed;
    this.committed = undefined;
    if (!own) {
      refreshFieldCards(this.graph, p.document, profiles);
      refreshFormTitles(this.graph, p.document, p.guideId, this.slots.role);
    }
    const document = normalizeFlowGuides(p.document) as JsonObject;
    if (!sameJsonText(document.flowGuides, p.document.flowGuides)) {
      if (this.editable && this.handedBack !== p.document) {
        this.handedBack = document;
        p.onChange(document);
        return;
      }
      if (this.editable) console.error("normalizeFlowGuides did not settle; drawing the normalised copy", document);
    }
    this.handedBack = undefined;
    if (own) {
      this.loadLater(generation, () => this.load(document, undefined, profiles));
      return;
    }
    const labels = new Map(profiles.map((pr) => [pr.id, pr.label ?? pr.id]));
    const model = documentToFlowGraph(document, p.guideId, labels);
    const guide = findGuide(document, p.guideId);
    const steps = (guide?.layout as JsonObject | undefined)?.steps;
    const hasLayout = typeof steps === "object" && steps !== null && Object.keys(steps).length > 0;
    if (this.editable && !hasLayout && model.nodes.some((n) => n.kind === "step")) {
      p.onChange(flowGraphToDocument(document, model, p.guideId));
      return;
    }
    this.loadLater(generation, () => this.load(document, model, profiles));
  }

  // The load waits for the end of this turn, so of several redraws in a row only the newest loads.
  private loadLater(generation: number, load: () => void): void {
    queueMicrotask(() => {
      if (!this.disposed && generation === this.generation) load();
    });
  }

  /** Shows `document` on the cells; without a model the cells already show it and keep their look. */
  private load(document: JsonObject, model: ReturnType<typeof documentToFlowGraph> | undefined, profiles: ReturnType<typeof profileList>): void {
    const p = this.props;
    const firstLoad = this.graph.getCellCount() === 0;
    let reload = false;
    if (model) {
      this.rebuilding = true;
      this.rebuildCount++;
      // Only what differs from the cells is redrawn; cells that already showed it need no guard.
      reload = showFlowGraph(this.graph, model);
      if (!reload && --this.rebuildCount === 0) this.rebuilding = false;
    }
    if (model) this.refreshDecorations(document);
    const s = this.slots;
    restoreSelection(this.graph, s.formId, s.fieldId, s.outgoingBadgeFormId, s.role, s.incomingBadgeFormId);
    if (!this.editable) applyMonitorOverlay(this.graph, p.formBoxStats ?? []);
    if (firstLoad) {
      this.graph.zoomTo(DEFAULT_ZOOM);
      this.graph.centerContent();
    }
    if (model) refreshFieldCards(this.graph, p.document, profiles);
    if (!this.editable) applyMonitorOverlay(this.graph, p.formBoxStats ?? []);
    this.hooks.onRedrawn();
    const generation = this.generation;
    const pending = p.pendingFieldLabelEditId;
    if (this.editable && pending && findFieldCard(this.graph, pending)) {
      this.later(0, () => {
        if (generation !== this.generation || this.props.pendingFieldLabelEditId !== pending) return;
        const card = findFieldCard(this.graph, pending);
        if (card) this.hooks.openFieldLabelEditor(card);
      });
    }
    if (!reload) return;
    this.later(REBUILD_GUARD_MS, () => {
      this.rebuildCount--;
      if (this.rebuildCount === 0) this.rebuilding = false;
    });
  }

  // ---- property changes ------------------------------------------------------------------------

  update(next: FlowGuideCanvasProps): void {
    const prev = this.props;
    this.props = next;
    roleChipState.editable = this.editable;
    const modeChanged = (prev.mode ?? "edit") !== (next.mode ?? "edit");
    if (prev.document !== next.document || prev.guideId !== next.guideId) this.redraw();
    else if (prev.profiles !== next.profiles) {
      refreshFieldCards(this.graph, next.document, profileList(next));
      if (!this.editable) applyMonitorOverlay(this.graph, next.formBoxStats ?? []);
    }
    if (!this.editable && (modeChanged || prev.formBoxStats !== next.formBoxStats)) applyMonitorOverlay(this.graph, next.formBoxStats ?? []);
    if (modeChanged) {
      if (!this.editable) this.hooks.onModeLeftEdit();
      this.applyStyles();
      this.hooks.onRedrawn();
    }
    const selectionChanged =
      prev.selectedFormId !== next.selectedFormId ||
      prev.selectedFieldId !== next.selectedFieldId ||
      prev.selectedOutgoingBadgeFormId !== next.selectedOutgoingBadgeFormId ||
      prev.selectedIncomingBadgeFormId !== next.selectedIncomingBadgeFormId ||
      prev.selectedRole !== next.selectedRole ||
      prev.formFocusKey !== next.formFocusKey ||
      modeChanged;
    if (selectionChanged) this.followHostSelection();
  }

  /** Shows the selection the host holds (edit mode only). */
  followHostSelection(): void {
    if (!this.editable) return;
    const p = this.props;
    this.slots = {
      formId: p.selectedFormId ?? null,
      fieldId: p.selectedFieldId ?? null,
      outgoingBadgeFormId: p.selectedOutgoingBadgeFormId ?? null,
      incomingBadgeFormId: p.selectedIncomingBadgeFormId ?? null,
      role: p.selectedRole ?? null,
    };
    this.withProgrammaticSelection(() => {
      this.applyStyles();
      const selected = this.graph.getSelectedCells();
      if (this.slots.outgoingBadgeFormId !== null || this.slots.incomingBadgeFormId !== null) {
        this.graph.cleanSelection();
      } else if (this.slots.fieldId !== null) {
        const card = findFieldCard(this.graph, this.slots.fieldId);
        if (card && !selected.includes(card)) this.graph.resetSelection(card);
      } else if (this.slots.formId !== null) {
        const form = findForm(this.graph, this.slots.formId);
        if (form && !selected.includes(form)) this.graph.resetSelection(form);
        if (form) this.hooks.scrollFormIntoView(this.slots.formId);
      }
    });
  }

  later(ms: number, run: () => void): ReturnType<typeof setTimeout> {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (!this.disposed) run();
    }, ms);
    this.timers.add(timer);
    return timer;
  }

  dispose(): void {
    this.disposed = true;
    clearTimeout(this.hideTimer);
    for (const t of this.timers) clearTimeout(t);
    this.releasePress?.();
    this.clearFieldDrag();
    roleChipState.editingFormId = undefined;
    this.graph.dispose();
  }
}
