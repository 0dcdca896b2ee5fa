// Which forms show their connection ports: the hovered one, or every form while an edge is drawn.
import type { Graph, Node } from "@antv/x6";

const CONNECTING_CLASS = "canvas-host--connecting";
// A hovered form shows its ports through a class on its drawing: a change to its ports would draw
// them and every edge of the form again, twice for each hover.
const SHOWN_CLASS = "canvas-form--ports-shown";

/** Moving between a form and its cards must not make the ports flicker. */
const PORT_HIDE_MS = 160;

export class PortsShown {
  private drawing = false;
  private shownForm: Node | undefined;
  private hideTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly graph: Graph) {}

  /** True from the start of a new edge or of an edge-end drag until it ends. */
  get connecting(): boolean {
    return this.drawing;
  }

  // Every form's ports show through one class on the canvas, so that starting and ending an edge
  // costs the same on any guide.
  setConnecting(on: boolean): void {
    this.drawing = on;
    this.graph.container.classList.toggle(CONNECTING_CLASS, on);
    if (on || !this.shownForm) return;
    this.setPortsVisible(this.shownForm, false);
    this.shownForm = undefined;
  }

  enter(form: Node): void {
    clearTimeout(this.hideTimer);
    if (this.shownForm && this.shownForm !== form && !this.drawing) this.setPortsVisible(this.shownForm, false);
    this.shownForm = form;
    this.setPortsVisible(form, true);
  }

  leave(form: Node | undefined): void {
    if (this.drawing) return;
    clearTimeout(this.hideTimer);
    this.hideTimer = setTimeout(() => {
      if (form && this.shownForm === form && !this.drawing) {
        this.setPortsVisible(form, false);
        this.shownForm = undefined;
      }
    }, PORT_HIDE_MS);
  }

  dispose(): void {
    clearTimeout(this.hideTimer);
  }

  private setPortsVisible(form: Node, visible: boolean): void {
    this.graph.findViewByCell(form)?.container.classList.toggle(SHOWN_CLASS, visible);
  }
}
