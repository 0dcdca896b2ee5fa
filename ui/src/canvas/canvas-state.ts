// What one canvas knows beyond its cells: the chip offsets the user set, the role chips' hover and
// editor state, the re-entry marks of routing and row justification, and the caches its passes
// keep. It belongs to the graph it was made for and ends with it; no two canvases share any of it.
//
// The caches are told apart by one version, which every load, patch and commit of the cells bumps,
// and so does any change to a cell that a pass reads (a cell added or removed, its data, title,
// place, size, ends or children; restyling alone leaves it): a cache made at the current version
// is good. A pass that redraws only what changed asks which cells changed since the version it
// last ran at.
import type { Cell, Graph } from "@antv/x6";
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

/** The cells whose looks may differ since a version, or every cell. */
export type ChangedCells = ReadonlySet<Cell> | "every";

export interface CanvasState {
  roleChips: RoleChipState;
  /** Where the user left each step reference chip, relative to its source form, by (source, target). */
  stepRefOffsets: StepRefOffsets;
  /** Routing removes and re-attaches edges; edge events it causes are the router's own. */
  routingDepth: number;
  /** A row being put back in its column moves again; that move is the justification's own. */
  justifying: boolean;
  /** Goes up with every change to the cells: what was worked out at another version may be stale. */
  readonly version: number;
  /** Marks a change to every cell, made without telling which (a whole load, a commit of unknown extent). */
  bump(): void;
  /** The cells added, removed or changed (in anything but a look) since `version`. */
  changedSince(version: number): ChangedCells;
  /** Caches of the canvas's passes, each kept by the module that owns it. */
  readonly caches: Map<string, unknown>;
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

// The changes a pass can be told cell by cell; past this many cells it redraws all.
const CHANGES_KEPT = 2000;

const labelText = (attrs: unknown): unknown => (attrs as { label?: { text?: unknown } } | undefined)?.label?.text;

interface CellChange {
  cell: Cell;
  key?: string;
  current?: unknown;
  previous?: unknown;
}

/** The version and the cells changed since a version, following the graph's own reports. */
class CellVersions {
  version = 0;
  // Versions up to `everyAt` changed every cell; after it, `changed` holds the last version at which
  // each cell was added, removed or changed, and `notes` each change in the order of versions, so
  // that the changes since a version are found without reading the older ones.
  private everyAt = 0;
  private changed = new Map<Cell, number>();
  private notes: { cell: Cell; at: number }[] = [];

  constructor(graph: Graph) {
    graph.on("cell:added", ({ cell }: { cell: Cell }) => this.note(cell));
    graph.on("cell:removed", ({ cell }: { cell: Cell }) => this.note(cell));
    graph.on("model:reseted", () => this.bump());
    graph.on("cell:change:*", (change: CellChange) => this.followChange(change));
  }

  private followChange({ cell, key, current, previous }: CellChange): void {
    // Restyling sets attributes but no title, and no pass reads another's look.
    if (key !== "attrs" || labelText(current) !== labelText(previous)) this.note(cell);
  }

  private note(cell: Cell): void {
    this.version++;
    this.changed.set(cell, this.version);
    this.notes.push({ cell, at: this.version });
    if (this.changed.size > CHANGES_KEPT) this.bump();
    // A cell changed again leaves its older notes behind; they go once they outnumber the cells.
    else if (this.notes.length > 2 * CHANGES_KEPT) this.notes = this.notes.filter((n) => this.changed.get(n.cell) === n.at);
  }

  bump(): void {
    this.version++;
    this.everyAt = this.version;
    this.changed.clear();
    this.notes = [];
  }

  changedSince(version: number): ChangedCells {
    if (version < this.everyAt) return "every";
    let first = this.notes.length;
    for (let low = 0; low < first; ) {
      const mid = (low + first) >> 1;
      if (this.notes[mid]!.at > version) first = mid;
      else low = mid + 1;
    }
    // In the order of each cell's last change.
    const cells = new Set<Cell>();
    for (let i = first; i < this.notes.length; i++) {
      const { cell, at } = this.notes[i]!;
      if (this.changed.get(cell) === at) cells.add(cell);
    }
    return cells;
  }
}

const states = new WeakMap<Graph, CanvasState>();

/** The state of the canvas drawn on `graph`, made with it. */
export function canvasState(graph: Graph): CanvasState {
  let state = states.get(graph);
  if (!state) {
    const versions = new CellVersions(graph);
    state = {
      roleChips: { editable: true, editingFormId: undefined, primaryFormId: undefined, hovered: new Set() },
      stepRefOffsets: stepRefOffsets(),
      routingDepth: 0,
      justifying: false,
      get version() {
        return versions.version;
      },
      bump: () => versions.bump(),
      changedSince: (version) => versions.changedSince(version),
      caches: new Map(),
    };
    states.set(graph, state);
  }
  return state;
}

/** The cache `name` of the canvas on `graph`, made by `make` on first use. */
export function canvasCache<T>(graph: Graph, name: string, make: () => T): T {
  const caches = canvasState(graph).caches;
  if (!caches.has(name)) caches.set(name, make());
  return caches.get(name) as T;
}

export function isRoleChipExpanded(graph: Graph, formId: string | undefined): boolean {
  const chips = canvasState(graph).roleChips;
  return formId !== undefined && (chips.editingFormId === formId || chips.hovered.has(formId));
}
