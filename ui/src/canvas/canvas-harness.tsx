// Mounts the canvas under a host that keeps the document and selection as the workspace does, and
// drives it with synthetic pointer events, for the browser-engine tests.
import * as React from "react";
import { useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { FlowGuideCanvas } from "./FlowGuideCanvas.tsx";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import type { JsonObject } from "./model.ts";
import { CANVAS_FILLED_MARK } from "./redraw.ts";

/**
 * React's act, or where React runs as in the program (its production build, which has none) the
 * work followed by a task, in which React has drawn what the work asked for.
 */
export const act: (work: () => unknown) => Promise<void> =
  React.act ??
  (async (work) => {
    await work();
    await new Promise((r) => setTimeout(r, 0));
  });

const reactTestScope = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
reactTestScope.IS_REACT_ACT_ENVIRONMENT = true;

/**
 * Runs `work` with React as it runs in the program rather than under act: an update made in a press
 * or a key is drawn in a microtask after it. For timing a gesture as the user meets it.
 */
export async function asInTheProgram(work: () => Promise<void> | void): Promise<void> {
  reactTestScope.IS_REACT_ACT_ENVIRONMENT = false;
  try {
    await work();
  } finally {
    reactTestScope.IS_REACT_ACT_ENVIRONMENT = true;
  }
}

export interface Harness {
  changes: JsonObject[];
  calls: string[];
  latest: () => JsonObject;
  cell: (logicalId: string) => SVGGElement | null;
  rerender: (props: Partial<FlowGuideCanvasProps>) => Promise<void>;
  /** Passes new props without waiting for the redraw to settle. */
  rerenderNow: (props: Partial<FlowGuideCanvasProps>) => Promise<void>;
  /** Passes new props and draws them at once, as the workspace does for a key; within `asInTheProgram`. */
  rerenderSync: (props: Partial<FlowGuideCanvasProps>) => void;
  unmount: () => void;
  root: HTMLElement;
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// X6 draws in idle callbacks (at most 100 ms late); ours run after the ones it queued first.
const idle = () => new Promise((r) => requestIdleCallback(() => r(null), { timeout: 150 }));

// A large guide is drawn in steps; the first document is shown once the canvas holds every form.
const filledSince = (time: number) => performance.getEntriesByName(CANVAS_FILLED_MARK, "mark").some((m) => m.startTime >= time);

/** Waits until the canvas has shown a whole first document since `time`, then settles. */
export async function untilFilled(time: number): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 400 && !filledSince(time); i++) await sleep(25);
  });
  await settle();
}

/** Lets the load, the 50 ms rebuilding guard and X6's drawing pass. */
export async function settle(): Promise<void> {
  await act(async () => {
    await sleep(60);
    let last = -1;
    let steady = 0;
    for (let i = 0; i < 80 && steady < 2; i++) {
      await idle();
      const count = window.document.querySelectorAll("g[data-cell-id]").length;
      steady = count === last ? steady + 1 : 0;
      last = count;
    }
  });
}

// The page stylesheet sizes the canvas in the program; the tests give it the same frame.
const FRAME_CSS = ".canvas-host-wrap{position:relative;flex:1;min-height:0}.canvas-host{position:absolute;inset:0}";

/** Until the first document is wholly on the canvas, unless told not to wait (to act while it arrives). */
/** `hidden`: the canvas is made in a frame hidden as a workspace is, and waited for only once shown. */
export async function mountCanvas(document: JsonObject, extra: Partial<FlowGuideCanvasProps> = {}, wait = true, hidden = false): Promise<Harness> {
  if (!window.document.getElementById("canvas-test-frame")) {
    const style = window.document.createElement("style");
    style.id = "canvas-test-frame";
    style.textContent = FRAME_CSS;
    window.document.head.appendChild(style);
  }
  const root = window.document.createElement("div");
  root.style.cssText = `position:relative;width:1100px;height:700px;display:${hidden ? "none" : "flex"}`;
  window.document.body.appendChild(root);
  const changes: JsonObject[] = [];
  const calls: string[] = [];
  let doc = document;
  let setExtra: (p: Partial<FlowGuideCanvasProps>) => void = () => {};
  function Host() {
    const [current, setCurrent] = useState(document);
    const [more, setMore] = useState<Partial<FlowGuideCanvasProps>>(extra);
    const [form, setForm] = useState<string | null>(null);
    const [field, setField] = useState<string | null>(null);
    const [out, setOut] = useState<string | null>(null);
    const [inc, setInc] = useState<string | null>(null);
    const [role, setRole] = useState<string | null>(null);
    setExtra = (p) => setMore((m) => ({ ...m, ...p }));
    const record = (name: string, set: (v: string | null) => void) => (v: string | null) => {
      calls.push(`${name}(${v})`);
      set(v);
    };
    return (
      <FlowGuideCanvas
        document={current}
        edgeKind="always"
        selectedFormId={form}
        onSelectedFormChange={record("form", setForm)}
        selectedFieldId={field}
        onSelectedFieldChange={record("field", setField)}
        selectedOutgoingBadgeFormId={out}
        onSelectedOutgoingBadgeChange={record("outgoing", setOut)}
        selectedIncomingBadgeFormId={inc}
        onSelectedIncomingBadgeChange={record("incoming", setInc)}
        selectedRole={role}
        onSelectedRoleChange={record("role", setRole)}
        onChange={(d) => {
          changes.push(d);
          doc = d;
          setCurrent(d);
          // From now on the host passes its own document, as the workspace does after a change.
          setMore(({ document: _passed, ...rest }) => rest);
        }}
        {...more}
      />
    );
  }
  let reactRoot: Root | undefined;
  const mounted = performance.now();
  await act(async () => {
    reactRoot = createRoot(root);
    reactRoot.render(<Host />);
  });
  if (wait && !hidden) await untilFilled(mounted);
  return {
    changes,
    calls,
    latest: () => doc,
    cell: (logicalId) => root.querySelector(`g[data-cell-id$=":${CSS.escape(logicalId)}"]`),
    rerender: async (p) => {
      await act(async () => setExtra(p));
      await settle();
    },
    rerenderNow: async (p) => {
      await act(async () => setExtra(p));
    },
    rerenderSync: (p) => flushSync(() => setExtra(p)),
    unmount: () => {
      void act(() => reactRoot?.unmount());
      root.remove();
    },
    root,
  };
}

export function centreOf(el: Element): { x: number; y: number } {
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
}

export function mouse(type: string, target: EventTarget, p: { x: number; y: number }, init: MouseEventInit = {}): void {
  target.dispatchEvent(
    new MouseEvent(type, {
      bubbles: true,
      cancelable: true,
      view: window,
      clientX: p.x,
      clientY: p.y,
      button: 0,
      buttons: type === "mouseup" ? 0 : 1,
      ...init,
    }),
  );
}

/** Real pointer events go to the element under the pointer, never to the document itself. */
const elementAt = (p: { x: number; y: number }): Element => window.document.elementFromPoint(p.x, p.y) ?? window.document.body;

/** Presses an element, moves the pointer in a few steps and releases it. */
export async function drag(el: Element, to: { x: number; y: number }, from = centreOf(el)): Promise<void> {
  await act(async () => {
    mouse("mousedown", el, from);
    for (let i = 1; i <= 5; i++) {
      const p = { x: from.x + ((to.x - from.x) * i) / 5, y: from.y + ((to.y - from.y) * i) / 5 };
      mouse("mousemove", elementAt(p), p);
    }
    mouse("mouseup", elementAt(to), to);
  });
  await settle();
}

/** Where a point of the graph's own coordinates is on the page, read from a form drawn at a known place. */
export function pageOf(formEl: Element, formAt: { x: number; y: number }, local: { x: number; y: number }): { x: number; y: number } {
  const r = formEl.querySelector("rect")!.getBoundingClientRect();
  const zoom = r.width / 220;
  return { x: r.left + (local.x - formAt.x) * zoom, y: r.top + (local.y - formAt.y) * zoom };
}

export async function click(el: Element, at = centreOf(el), init: MouseEventInit = {}): Promise<void> {
  await act(async () => {
    mouse("mousedown", el, at, init);
    mouse("mouseup", elementAt(at), at, init);
    mouse("click", el, at, init);
  });
}
