// What one canvas knows beyond its cells: the chip offsets the user set, the role chips' hover and
// editor state, and the re-entry marks of routing and row justification. It belongs to the graph it
// was made for and ends with it; no two canvases share any of it.
import type { Graph } from "@antv/x6";
import type { Point } from "./geometry.ts";

export interface RoleChipState {
  /** False in monitor mode: chips are drawn without the editing affordances. */
  editable: boolean;
  /** FormBox id whose role editor is open. */
  editingFormId: string | undefined;
  /** FormBox id whose chip was pressed to select its role. */
  primaryFormId: string | undefined;
  /** FormBox ids whose chip the pointer hovers. */
  hovered: Set<string>;
}

export interface StepRefOffsets {
  get(source: string, target: string): Point | undefined;
  set(source: string, target: string, offset: Point): void;
  forget(source: string, target: string): void;
}

export interface CanvasState {
  roleChips: RoleChipState;
  /** Where the user left each step reference chip, relative to its source form, by (source, target). */
  stepRefOffsets: StepRefOffsets;
  /** Routing removes and re-attaches edges; edge events it causes are the router's own. */
  routingDepth: number;
  /** A row being put back in its column moves again; that move is the justification's own. */
  justifying: boolean;
  textFitter?: import("./text-fit.ts").TextFitter;
}

const pairKey = (source: string, target: string) => JSON.stringify([source, target]);

function stepRefOffsets(): StepRefOffsets {
  const offsets = new Map<string, Point>();
  return {
    get: (source, target) => offsets.get(pairKey(source, target)),
    set: (source, target, offset) => void offsets.set(pairKey(source, target), offset),
    // Asked for every forward edge at each routing, while offsets are rare.
    forget: (source, target) => void (offsets.size > 0 && offsets.delete(pairKey(source, target))),
  };
}

const states = new WeakMap<Graph, CanvasState>();

/** The state of the canvas drawn on `graph`, made on first use. */
export function canvasState(graph: Graph): CanvasState {
  let state = states.get(graph);
  if (!state) {
    state = {
      roleChips: { editable: true, editingFormId: undefined, primaryFormId: undefined, hovered: new Set() },
      stepRefOffsets: stepRefOffsets(),
      routingDepth: 0,
      justifying: false,
    };
    states.set(graph, state);
  }
  return state;
}

export function isRoleChipExpanded(graph: Graph, formId: string | undefined): boolean {
  const chips = canvasState(graph).roleChips;
  return formId !== undefined && (chips.editingFormId === formId || chips.hovered.has(formId));
}
