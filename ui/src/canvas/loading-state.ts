// Whether the canvas is being loaded from the document, in one place. A load marks it busy from its
// start until a short while after it ended, so that a press aimed at the cells that were just
// replaced does nothing; ending the canvas leaves it busy for good. Gestures and commits ask this
// object (through `idle`) and never keep flags of their own.

/** After a load the canvas stays busy this long: the pointer may still be on a replaced cell. */
export const LOAD_SETTLE_MS = 50;

export class LoadingState {
  private loads = 0;
  private holds = 0;
  private hasEnded = false;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private readonly doneListeners = new Set<() => void>();

  /** `showWaiting` is told when a held load starts to make the user wait, and when that is over. */
  constructor(private readonly showWaiting: (waiting: boolean) => void = () => {}) {}

  /** True while a load runs or settles, and once the canvas has ended. */
  get busy(): boolean {
    return this.hasEnded || this.loads > 0;
  }

  get idle(): boolean {
    return !this.busy;
  }

  /** True while a load that spans frames runs: the canvas does not yet show the whole document. */
  get holding(): boolean {
    return this.holds > 0 && !this.hasEnded;
  }

  /** The canvas has ended: nothing runs on it any more. */
  get ended(): boolean {
    return this.hasEnded;
  }

  /**
   * Marks the canvas busy for the load `run` makes, and for the settling time after it when the load
   * changed cells (`run` returns false when it changed none: no press can then miss its cell).
   */
  load(run: () => boolean | void): void {
    if (this.hasEnded) return;
    this.loads++;
    let changed: boolean | void = true;
    try {
      changed = run();
    } finally {
      if (changed === false) this.settled();
      else this.settleLater();
    }
  }

  /** Marks the canvas busy until the answered release is called, and for the settling time after. */
  hold(): () => void {
    if (this.hasEnded) return () => {};
    this.loads++;
    if (this.holds++ === 0) this.showWaiting(true);
    let held = true;
    return () => {
      if (!held) return;
      held = false;
      if (--this.holds === 0) this.showWaiting(false);
      this.settleLater();
    };
  }

  private settleLater(): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      this.settled();
    }, LOAD_SETTLE_MS);
    this.timers.add(timer);
  }

  /** Runs `listener` once, when the loads running now (or else the next one) have settled. */
  onDone(listener: () => void): () => void {
    if (this.hasEnded) return () => {};
    const once = () => {
      this.doneListeners.delete(once);
      listener();
    };
    this.doneListeners.add(once);
    return () => this.doneListeners.delete(once);
  }

  /** Wraps a handler so that it runs only while the canvas is idle. */
  whenIdle<A extends unknown[]>(handler: (...args: A) => void): (...args: A) => void {
    return (...args) => {
      if (this.idle) handler(...args);
    };
  }

  end(): void {
    this.hasEnded = true;
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.doneListeners.clear();
  }

  private settled(): void {
    this.loads--;
    if (this.busy) return;
    for (const listener of [...this.doneListeners]) listener();
  }
}
