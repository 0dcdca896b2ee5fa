// One editing canvas: it puts together the graph, the selection it mirrors to its host, the
// gestures, running their commands on the document and redrawing from the document passed back.
// Each of those lives in a module of its own; this class holds what one canvas knows and ends it.
import type { Graph, Node } from "@antv/x6";
import { noHooks, type CanvasContext, type CanvasHooks } from "./canvas-context.ts";
import { CanvasSelection } from "./canvas-selection.ts";
import { patchChangedCells } from "./command-cells.ts";
import { profileList, type FlowGuideCanvasProps } from "./canvas-props.ts";
import { canvasState } from "./canvas-state.ts";
import { dataOf, findFieldCard, findForm, formNodes } from "./cells.ts";
import { syncDecorations } from "./decoration-sync.ts";
import { formsAround, type FormScope } from "./edit-scope.ts";
import { listenToBlankPresses } from "./gestures/blank-press.ts";
import { listenToEdgePresses } from "./gestures/edge-press.ts";
import { listenToHovering } from "./gestures/hovering.ts";
import { listenToMoving } from "./gestures/moving.ts";
import { listenToNodePresses, pressNode } from "./gestures/node-press.ts";
import { createCanvasGraph } from "./graph-setup.ts";
import { LoadingState } from "./loading-state.ts";
import { refreshFieldCards } from "./load-graph.ts";
import { countIncoming, countOutgoing, edgesBetweenForms, findGuide, type JsonObject } from "./model.ts";
import { applyMonitorOverlay } from "./monitor-overlay.ts";
import { change } from "../model/selection.ts";
import { execute, type Command } from "../model/commands.ts";
import { PendingLabelEdit } from "./pending-label-edit.ts";
import { PortsShown } from "./ports.ts";
import { followPress } from "./press-tracking.ts";
import { followFrameSize } from "./frame-size.ts";
import { resetView } from "./view-motion.ts";
import { Redraw } from "./redraw.ts";
import { isCellSeen } from "./render-area.ts";
import { endRoleHighlight } from "./role-highlight.ts";
import { holdTextSelectionWhilePressed } from "./text-selection-hold.ts";
import { keepWheelListener } from "./steady-wheel-listener.ts";

const sameSelectionProps = (a: FlowGuideCanvasProps, b: FlowGuideCanvasProps): boolean =>
  a.selectedFormId === b.selectedFormId &&
  a.selectedFieldId === b.selectedFieldId &&
  a.selectedOutgoingBadgeFormId === b.selectedOutgoingBadgeFormId &&
  a.selectedIncomingBadgeFormId === b.selectedIncomingBadgeFormId &&
  a.selectedRole === b.selectedRole &&
  a.formFocusKey === b.formFocusKey;

export class CanvasController implements CanvasContext {
  readonly graph: Graph;
  // Presses are ignored while a large guide arrives; the cursor says so.
  readonly loading = new LoadingState((waiting) => this.host.classList.toggle("canvas-host--waiting", waiting));
  readonly selection: CanvasSelection;
  hooks: CanvasHooks = noHooks;
  private current: FlowGuideCanvasProps;
  private readonly ports: PortsShown;
  private readonly redrawing: Redraw;
  private readonly pending: PendingLabelEdit;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private releasePress: (() => void) | undefined;
  private readonly endMoving: () => void;
  private readonly endTextSelectionHold: () => void;
  private readonly endFollowingSize: () => void;
  private readonly endWheelListener: () => void;

  constructor(
    readonly host: HTMLElement,
    readonly wrapper: HTMLElement,
    props: FlowGuideCanvasProps,
  ) {
    this.current = props;
    this.graph = createCanvasGraph({
      container: host,
      editable: () => this.editable(),
      edgeKind: () => this.current.edgeKind,
      onEdgeStarted: () => this.ports.setConnecting(true),
    });
    canvasState(this.graph).roleChips.editable = this.editable();
    this.selection = new CanvasSelection(this.graph, this.loading, () => this.current, () => this.editable());
    this.ports = new PortsShown(this.graph);
    this.pending = new PendingLabelEdit(this.graph, () => this.current, (card) => this.hooks.openFieldLabelEditor(card));
    this.redrawing = new Redraw(this, () => this.afterLoad());
    listenToNodePresses(this);
    listenToHovering(this, this.ports);
    this.endMoving = listenToMoving(this);
    listenToBlankPresses(this);
    listenToEdgePresses(this, this.ports);
    this.endTextSelectionHold = holdTextSelectionWhilePressed(host);
    this.endFollowingSize = followFrameSize(this.graph, wrapper, () => resetView(this.graph));
    this.endWheelListener = keepWheelListener(this.graph);
    this.graph.on("scale", () => this.hooks.onZoomChange());
    this.graph.on("translate", () => this.hooks.onZoomChange());
  }

  props(): FlowGuideCanvasProps {
    return this.current;
  }

  editable(): boolean {
    return this.current.mode !== "monitor";
  }

  /** The overlays set their hooks after the canvas was made; parts ask for them when they run. */
  overlays(): CanvasHooks {
    return this.hooks;
  }

  get currentProps(): FlowGuideCanvasProps {
    return this.current;
  }

  /** A press on a node, as the graph would deliver it (for tests that press without a pointer). */
  onNodePress(e: MouseEvent, node: Node): void {
    if (this.loading.idle) pressNode(this, e, node);
  }

  /** Whether the user sees the form, or its field card when one is given: never while a guide arrives. */
  shows(formId: string | null, fieldId: string | null): boolean {
    if (this.loading.holding || this.loading.ended) return false;
    const cell = fieldId !== null ? findFieldCard(this.graph, fieldId) : findForm(this.graph, formId);
    return cell !== undefined && isCellSeen(this.graph, cell);
  }

  later(ms: number, run: () => void): ReturnType<typeof setTimeout> {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (!this.loading.ended) run();
    }, ms);
    this.timers.add(timer);
    return timer;
  }

  followPress(move: (e: MouseEvent | PointerEvent) => void, release: (e: MouseEvent | PointerEvent) => void, end?: () => void): void {
    this.releasePress?.();
    this.releasePress = followPress(move, release, () => {
      end?.();
      this.releasePress = undefined;
    });
  }

  execute(command: Command, drawn = true): boolean {
    if (!this.editable() || (drawn && this.loading.busy)) return false;
    const p = this.current;
    const outcome = execute(p.document, command, p.guideId, "canvas");
    const { document, changed } = outcome;
    if (document === p.document) return false;
    // While a load replaces the cells, the document it brings is shown by the redraw after it.
    if (!drawn && this.loading.busy) p.onChange(document);
    else {
      // The cells show what the gesture made; what the rules kept past it is patched on them.
      const known = this.redrawing.known(document);
      if (!drawn) patchChangedCells(this.graph, document, p.guideId, profileList(p), changed, known);
      else if (outcome.ruled && outcome.ruled.forms.length > 0) patchChangedCells(this.graph, document, p.guideId, profileList(p), outcome.ruled, known);
      // `execute` keeps a document in normal form, so the one coming back needs no normalising.
      this.commitDocument(document, formsAround(changed.forms, [p.document, document], p.guideId));
      this.dropBadgesWithoutPaths(document);
    }
    return true;
  }

  /** Hands the host a command's document; the decorations it can change are those of the forms it changed and their neighbours. */
  private commitDocument(document: JsonObject, scope: FormScope): void {
    this.redrawing.committed(document);
    this.current.onChange(document);
    syncDecorations(this.graph, document, this.current.guideId, this.selection.slots, scope);
  }

  /** A selected badge whose form has lost its second path is deselected. */
  private dropBadgesWithoutPaths(document: JsonObject): void {
    const { outBadge, inBadge } = this.selection.slots;
    if (outBadge === null && inBadge === null) return;
    const guide = findGuide(document, this.current.guideId);
    const ids = formNodes(this.graph).map((f) => dataOf(f).logicalId ?? "");
    const edges = edgesBetweenForms(Array.isArray(guide?.edges) ? guide.edges : [], ids);
    if (outBadge !== null && countOutgoing(edges, outBadge).outCount < 2) this.selection.report([change("outBadge", null)]);
    else if (inBadge !== null && countIncoming(edges, inBadge).inCount < 2) this.selection.report([change("inBadge", null)]);
  }

  /** Builds the cells from the document; gives a normalised or newly positioned document back first. */
  redraw(): void {
    this.redrawing.run();
  }

  /**
   * The first drawing, once the overlays have set their hooks. A label edit the host asked for before
   * the canvas existed (a field added while another view showed) is taken up here, since no later
   * update may come to bring it.
   */
  start(): void {
    this.redraw();
    this.pending.follow(this.editable());
  }

  private afterLoad(): void {
    if (!this.editable()) return;
    if (this.loading.busy) this.loading.onDone(() => this.pending.tryNow());
    else this.later(0, () => this.pending.tryNow());
  }

  // Shorthands the overlays use.
  applyStyles(): void {
    this.selection.applyStyles();
  }

  selectForm(id: string | null): void {
    this.selection.selectForm(id);
  }

  selectField(fieldId: string): void {
    this.selection.selectField(fieldId);
  }

  selectRole(role: string | null, primaryFormId: string | null): void {
    this.selection.selectRole(role, primaryFormId);
  }

  update(next: FlowGuideCanvasProps): void {
    const prev = this.current;
    this.current = next;
    canvasState(this.graph).roleChips.editable = this.editable();
    const modeChanged = (prev.mode ?? "edit") !== (next.mode ?? "edit");
    if (prev.document !== next.document || prev.guideId !== next.guideId) this.redraw();
    else if (prev.profiles !== next.profiles) {
      refreshFieldCards(this.graph, next.document, profileList(next));
      if (!this.editable()) applyMonitorOverlay(this.graph, next.formBoxStats ?? []);
    }
    if (!this.editable() && (modeChanged || prev.formBoxStats !== next.formBoxStats)) applyMonitorOverlay(this.graph, next.formBoxStats ?? []);
    if (modeChanged) {
      if (!this.editable()) this.hooks.onModeLeftEdit();
      this.selection.applyStyles();
      this.hooks.onRedrawn();
    }
    if (modeChanged || !sameSelectionProps(prev, next)) this.followHostSelection();
    this.pending.follow(this.editable());
  }

  /** Shows the selection the host holds (edit mode only). */
  followHostSelection(): void {
    const shown = this.selection.followHost();
    if (shown !== undefined) this.hooks.scrollFormIntoView(shown);
  }

  dispose(): void {
    this.loading.end();
    this.ports.dispose();
    this.pending.stop();
    for (const t of this.timers) clearTimeout(t);
    this.releasePress?.();
    this.endMoving();
    this.endTextSelectionHold();
    this.endFollowingSize();
    this.endWheelListener();
    canvasState(this.graph).roleChips.editingFormId = undefined;
    endRoleHighlight(this.graph);
    this.graph.dispose();
  }
}
