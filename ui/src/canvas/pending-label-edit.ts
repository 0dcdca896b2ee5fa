// A field the host has just created, whose label editor the canvas is to open on its card. The card
// may take a few frames to appear; a card that never appears is given up, and the host is told
// either way.
import type { Graph, Node } from "@antv/x6";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import { findFieldCard } from "./cells.ts";

/** This frame and up to 60 more. */
const FRAMES_TO_WAIT = 61;

export class PendingLabelEdit {
  // The request being served, and whether the canvas is still looking for its card.
  private request: string | null = null;
  private looking = false;
  private frame = 0;
  private frames = 0;

  constructor(
    private readonly graph: Graph,
    private readonly props: () => FlowGuideCanvasProps,
    private readonly open: (card: Node) => void,
  ) {}

  /** Takes up a newly requested field; a request already taken up goes on as it was. */
  follow(active: boolean): void {
    const fieldId = active ? (this.props().pendingFieldLabelEditId ?? null) : null;
    if (fieldId === this.request) return;
    this.stop();
    this.request = fieldId;
    if (fieldId === null) return;
    this.looking = true;
    this.frames = 0;
    this.look();
  }

  /** After a load the card may be there now. */
  tryNow(): void {
    if (!this.looking) return;
    const card = findFieldCard(this.graph, this.request ?? undefined);
    if (card) this.serve(card);
  }

  stop(): void {
    cancelAnimationFrame(this.frame);
    this.looking = false;
  }

  private look = (): void => {
    if (!this.looking) return;
    const card = findFieldCard(this.graph, this.request ?? undefined);
    if (card) return this.serve(card);
    if (++this.frames < FRAMES_TO_WAIT) {
      this.frame = requestAnimationFrame(this.look);
      return;
    }
    this.stop();
    this.props().onPendingFieldLabelEditHandled?.();
  };

  private serve(card: Node): void {
    this.stop();
    this.open(card);
  }
}
