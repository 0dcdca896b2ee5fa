// Pressing an edge: a click switches it between "always" and "choice"; dragging one of its ends
// onto another form moves that end there. Also the commit after a new edge was drawn.
import type { Edge, Node } from "@antv/x6";
import type { CanvasContext } from "../canvas-context.ts";
import { dataOf, findForm, patchData } from "../cells.ts";
import { connectCommand, moveEdgeEndOnto } from "../connecting.ts";
import { edgeSourceForm, edgeTargetForm, formAtPoint } from "../edge-ends.ts";
import { isRouting, rememberStepRefOffsets, routeEdges } from "../edge-routing.ts";
import { switchEdgeKind } from "../../model/commands/edges.ts";
import type { PortsShown } from "../ports.ts";
import { edgeStyle } from "../styles.ts";
import { clickThrottle, hasModifier, isPrimaryButton } from "./pointer-input.ts";

const EDGE_DRAG_START_PX = 8;

interface SavedEdge {
  source: Edge.TerminalData;
  target: Edge.TerminalData;
  data: ReturnType<typeof dataOf>;
}

/** Connecting ends and the edges are routed again once a new edge is attached or a refused one removed. */
function endConnecting(ctx: CanvasContext, ports: PortsShown): void {
  if (ports.connecting) ports.setConnecting(false);
  routeEdges(ctx.graph);
}

function connect(ctx: CanvasContext, ports: PortsShown, edge: Edge): void {
  endConnecting(ctx, ports);
  const p = ctx.props();
  const command = connectCommand(ctx.graph, p.document, p.guideId, edge);
  if (command) ctx.execute(command);
  ctx.overlays().onRedrawn();
}

function toggleKind(ctx: CanvasContext, edge: Edge): void {
  const graph = ctx.graph;
  const d = dataOf(edge);
  const kind = d.kind === "choice" ? "always" : "choice";
  const from = dataOf(edgeSourceForm(graph, edge)).logicalId || d.fromLogicalId;
  const to = dataOf(edgeTargetForm(graph, edge)).logicalId || d.toLogicalId;
  if (from && to && from === to) return;
  rememberStepRefOffsets(graph);
  patchData(edge, { kind });
  edge.setAttrs(edgeStyle(kind));
  if (!from || !to) return;
  rememberStepRefOffsets(graph);
  // The cells show the new kind already: the host's answer must not redraw them.
  ctx.execute(switchEdgeKind(from, to, kind));
}

function dropEdgeEnd(ctx: CanvasContext, ports: PortsShown, edge: Edge, movesSource: boolean, fixed: Node | undefined, saved: SavedEdge, point: { x: number; y: number }): void {
  const graph = ctx.graph;
  const under = formAtPoint(graph, point);
  const source = movesSource ? under : fixed;
  const target = movesSource ? fixed : under;
  const putBack = () => {
    edge.setSource(saved.source);
    edge.setTarget(saved.target);
    edge.setData(saved.data, { overwrite: true });
    routeEdges(graph);
    ports.setConnecting(false);
  };
  const p = ctx.props();
  const command = moveEdgeEndOnto(graph, p.document, p.guideId, edge, { source, target }, { from: saved.data.fromLogicalId, to: saved.data.toLogicalId, kind: saved.data.kind });
  if (!command) return putBack();
  ports.setConnecting(false);
  const selected = ctx.selection.slots.form;
  if (selected !== null && !findForm(graph, selected)) ctx.selection.selectForm(null);
  ctx.execute(command);
  ctx.overlays().onRedrawn();
}

export function listenToEdgePresses(ctx: CanvasContext, ports: PortsShown): void {
  const graph = ctx.graph;
  const throttled = clickThrottle();
  const click = ctx.loading.whenIdle((edge: Edge) => {
    if (graph.hasCell(edge) && throttled()) toggleKind(ctx, edge);
  });
  const dropEnd = ctx.loading.whenIdle(dropEdgeEnd);
  const press = (e: MouseEvent, edge: Edge) => {
    if (!ctx.editable() || hasModifier(e) || !isPrimaryButton(e) || ports.connecting) return;
    const pressed = graph.clientToLocal(e.clientX, e.clientY);
    const startClient = { x: e.clientX, y: e.clientY };
    const s = edge.getSourcePoint();
    const t = edge.getTargetPoint();
    const movesSource = Math.hypot(pressed.x - s.x, pressed.y - s.y) <= Math.hypot(pressed.x - t.x, pressed.y - t.y);
    const fixed = movesSource ? edgeTargetForm(graph, edge) : edgeSourceForm(graph, edge);
    const saved: SavedEdge = { source: { ...edge.getSource() }, target: { ...edge.getTarget() }, data: { ...dataOf(edge) } };
    let dragging = false;
    const move = (ev: MouseEvent | PointerEvent) => {
      if (!dragging && Math.hypot(ev.clientX - startClient.x, ev.clientY - startClient.y) <= EDGE_DRAG_START_PX) return;
      if (!dragging) {
        dragging = true;
        ports.setConnecting(true);
      }
      const at = graph.clientToLocal(ev.clientX, ev.clientY);
      if (movesSource) edge.setSource({ x: at.x, y: at.y });
      else edge.setTarget({ x: at.x, y: at.y });
    };
    const release = (ev: MouseEvent | PointerEvent) => {
      if (!dragging) return click(edge);
      dropEnd(ctx, ports, edge, movesSource, fixed, saved, graph.clientToLocal(ev.clientX, ev.clientY));
    };
    ctx.followPress(move, release);
  };
  graph.on("edge:mousedown", ctx.loading.whenIdle(({ e, edge }: { e: unknown; edge: Edge }) => press(e as MouseEvent, edge)));
  graph.on("edge:connected", ({ edge, isNew }: { edge: Edge; isNew: boolean }) => {
    if (isNew) connect(ctx, ports, edge);
    else endConnecting(ctx, ports);
  });
  // A gesture removes no edge of the document: only a new edge the canvas refused goes this way.
  graph.on("edge:removed", () => {
    if (isRouting(graph) || !ctx.loading.idle) return;
    endConnecting(ctx, ports);
    ctx.overlays().onRedrawn();
  });
}
