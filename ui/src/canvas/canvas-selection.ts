// The selection as this canvas shows it. The canvas draws the selection its host gives it, and
// reports only what the user changes on it, as slot changes in the order the host hears them; the
// rule that combines them is the editing model's, shared with the workspace.
import type { Cell, Graph, Node } from "@antv/x6";
import "@antv/x6-plugin-selection";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import { canvasState } from "./canvas-state.ts";
import { dataOf, findFieldCard, findForm, formIdOf, kindOf } from "./cells.ts";
import type { LoadingState } from "./loading-state.ts";
import { applyMonitorOverlay } from "./monitor-overlay.ts";
import { roleName } from "./model.ts";
import {
  applySelectionChanges,
  change,
  selectBadgeChanges,
  selectFieldChanges,
  selectFormChanges,
  selectRoleChanges,
  type Selection,
  type SelectionChange,
  type SelectionSlot,
} from "../model/selection.ts";
import { formIdOfSelection, restoreSelection, styleForSelection } from "./selection.ts";

type Id = string | null;

const CALLBACKS: Record<SelectionSlot, keyof FlowGuideCanvasProps> = {
  form: "onSelectedFormChange",
  field: "onSelectedFieldChange",
  outBadge: "onSelectedOutgoingBadgeChange",
  inBadge: "onSelectedIncomingBadgeChange",
  role: "onSelectedRoleChange",
};

export function selectionOfProps(p: FlowGuideCanvasProps): Selection {
  return {
    form: p.selectedFormId ?? null,
    field: p.selectedFieldId ?? null,
    outBadge: p.selectedOutgoingBadgeFormId ?? null,
    inBadge: p.selectedIncomingBadgeFormId ?? null,
    role: p.selectedRole ?? null,
  };
}

export class CanvasSelection {
  private current: Selection;
  // The canvas's own changes of the graph's selection make the selection plugin report them too.
  private changingGraph = false;

  constructor(
    private readonly graph: Graph,
    loading: LoadingState,
    private readonly props: () => FlowGuideCanvasProps,
    private readonly editable: () => boolean,
  ) {
    this.current = selectionOfProps(props());
    graph.on("selection:changed", () => {
      if (loading.idle && !this.changingGraph) this.followGraphSelection();
    });
    // The selection plugin counts a frame as gone whenever a cell it once selected is removed, framed
    // or not, and stops moving the frames left once its count reaches nothing: drawn again after the
    // removal of such a cell, the frames and the count agree.
    const onceSelected = new WeakSet<Cell>();
    graph.on("selection:changed", ({ added }: { added: Cell[] }) => {
      for (const cell of added) onceSelected.add(cell);
    });
    let renewing = false;
    graph.on("cell:removed", ({ cell }: { cell: Cell }) => {
      if (renewing || !onceSelected.has(cell)) return;
      renewing = true;
      queueMicrotask(() => {
        renewing = false;
        if (!loading.ended) this.renewFrames();
      });
    });
  }

  private renewFrames(): void {
    const cells = this.graph.getSelectedCells();
    if (cells.length === 0) return;
    this.changingGraph = true;
    try {
      this.graph.cleanSelection();
      this.graph.select(cells);
    } finally {
      this.changingGraph = false;
    }
  }

  get slots(): Readonly<Selection> {
    return this.current;
  }

  /** Takes the user's changes, then tells the host: all at once, or each of them in order. */
  report(changes: readonly SelectionChange[], beforeCallbacks?: () => void): void {
    this.current = applySelectionChanges(this.current, changes);
    beforeCallbacks?.();
    const p = this.props();
    if (p.onSelectionChanges) return p.onSelectionChanges(changes);
    for (const { slot, value } of changes) (p[CALLBACKS[slot]] as ((v: Id) => void) | undefined)?.(value);
  }

  applyStyles(): void {
    const s = this.current;
    styleForSelection(this.graph, s.form, s.field, s.outBadge, s.role, s.inBadge);
    if (!this.editable()) applyMonitorOverlay(this.graph, this.props().formBoxStats ?? []);
  }

  /** Brings the highlight and the graph's selection back after the cells were replaced. */
  restore(): void {
    const s = this.current;
    this.changeGraph(() => restoreSelection(this.graph, s.form, s.field, s.outBadge, s.role, s.inBadge));
  }

  selectForm(id: Id): void {
    canvasState(this.graph).roleChips.primaryFormId = undefined;
    const form = findForm(this.graph, id);
    // A press on the form that alone is selected (the first step of every drag) changes nothing:
    // telling the host and framing it again would redraw the workspace for nothing.
    if (this.isShown(selectFormChanges(id), form)) return;
    this.report(selectFormChanges(id));
    this.showOnGraph(form);
  }

  /** Whether `changes` would leave the selection as it is, with `cell` alone selected on the graph. */
  private isShown(changes: readonly SelectionChange[], cell: Node | undefined): boolean {
    const next = applySelectionChanges(this.current, changes);
    if (!(Object.keys(next) as SelectionSlot[]).every((slot) => next[slot] === this.current[slot])) return false;
    const selected = this.graph.getSelectedCells();
    return cell === undefined ? selected.length === 0 : selected.length === 1 && selected[0] === cell;
  }

  selectField(fieldId: string): void {
    const card = findFieldCard(this.graph, fieldId);
    this.report(selectFieldChanges(fieldId, formIdOf(card)));
    this.showOnGraph(card);
  }

  selectBadge(which: "outBadge" | "inBadge", formId: string): void {
    this.report(selectBadgeChanges(which, formId));
    this.showOnGraph(undefined);
  }

  selectRole(role: Id, primaryFormId: Id): void {
    const name = role === null ? null : roleName(role);
    this.report(selectRoleChanges(name));
    // Known to the styles before they run: they restyle the chip that is primary now and the one
    // they last drew so, and no other, as the others take their highlight from the canvas's rule.
    canvasState(this.graph).roleChips.primaryFormId = name !== null ? (primaryFormId ?? undefined) : undefined;
    this.changeGraph(() => {
      this.graph.cleanSelection();
      this.applyStyles();
    });
  }

  /** The selection plugin's own change, such as a node selected after it was moved. */
  private followGraphSelection(): void {
    const selected = this.graph.getSelectedCells().filter((c): c is Node => c.isNode());
    const card = [...selected].reverse().find((c) => kindOf(c) === "field");
    const styled = () => this.applyStyles();
    if (card) {
      const form = formIdOf(card);
      const tail = form !== undefined ? [change("form", form)] : [];
      const fieldChanges = [change("role", null), change("field", dataOf(card).fieldId ?? null), change("outBadge", null), change("inBadge", null)];
      return this.report([...fieldChanges, ...tail], styled);
    }
    const form = formIdOfSelection(this.graph) ?? null;
    this.report([change("role", null), change("field", null), change("outBadge", null), change("inBadge", null), change("form", form)], styled);
  }

  /** Shows the selection the host holds (edit mode only); gives the form to bring into view. */
  followHost(): string | undefined {
    if (!this.editable()) return undefined;
    this.current = selectionOfProps(this.props());
    const s = this.current;
    let shown: string | undefined;
    this.changeGraph(() => {
      this.applyStyles();
      const selected = this.graph.getSelectedCells();
      if (s.outBadge !== null || s.inBadge !== null) {
        this.graph.cleanSelection();
      } else if (s.field !== null) {
        const card = findFieldCard(this.graph, s.field);
        if (card && !selected.includes(card)) this.graph.resetSelection(card);
      } else if (s.form !== null) {
        const form = findForm(this.graph, s.form);
        if (form && !selected.includes(form)) this.graph.resetSelection(form);
        if (form) shown = s.form;
      }
    });
    return shown;
  }

  private showOnGraph(cell: Node | undefined): void {
    this.changeGraph(() => {
      this.graph.cleanSelection();
      if (cell) this.graph.select(cell);
      this.applyStyles();
    });
  }

  private changeGraph(run: () => void): void {
    const outer = this.changingGraph;
    this.changingGraph = true;
    try {
      run();
    } finally {
      this.changingGraph = outer;
    }
  }
}
