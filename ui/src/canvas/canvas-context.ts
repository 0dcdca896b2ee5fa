// What the parts of one canvas share: its graph and elements, the latest props, the loading state,
// the selection, the overlays' hooks and the canvas's timers. Every part reads props through
// `props()` at the moment it runs, never from when it was set up.
import type { Graph, Node } from "@antv/x6";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import type { CanvasSelection } from "./canvas-selection.ts";
import type { LoadingState } from "./loading-state.ts";
import type { Command } from "../model/commands.ts";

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

export const noHooks: CanvasHooks = {
  onZoomChange() {},
  onRedrawn() {},
  onModeLeftEdit() {},
  openRoleEditor() {},
  openFieldLabelEditor() {},
  openFormTitleEditor() {},
  scrollFormIntoView() {},
};

export interface CanvasContext {
  readonly graph: Graph;
  /** The element the graph draws in. */
  readonly host: HTMLElement;
  /** The element around it that also holds the overlays. */
  readonly wrapper: HTMLElement;
  readonly loading: LoadingState;
  readonly selection: CanvasSelection;
  props(): FlowGuideCanvasProps;
  editable(): boolean;
  overlays(): CanvasHooks;
  /** A timer that is cancelled when the canvas ends. */
  later(ms: number, run: () => void): ReturnType<typeof setTimeout>;
  /**
   * Runs a command on the document and hands the result to the host (edit mode); answers whether the
   * document changed. A gesture's cells already show what it did (`drawn`), so the document comes
   * back without a redraw of them, and it runs only while the canvas is idle; otherwise (an editor's
   * command) the cells of what it changed are patched.
   */
  execute(command: Command, drawn?: boolean): boolean;
  /** Follows one press across the page; a newer press ends the one before. */
  followPress(move: (e: MouseEvent | PointerEvent) => void, release: (e: MouseEvent | PointerEvent) => void, end?: () => void): void;
}
