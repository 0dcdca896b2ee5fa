// Mounts the canvas under a host that keeps the document and selection as the workspace does, and
// drives it with synthetic pointer events, for the browser-engine tests.
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { FlowGuideCanvas } from "./FlowGuideCanvas.tsx";
import type { FlowGuideCanvasProps } from "./canvasProps.ts";
import type { JsonObject } from "./model.ts";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Harness {
  changes: JsonObject[];
  calls: string[];
  latest: () => JsonObject;
  cell: (logicalId: string) => SVGGElement | null;
  rerender: (props: Partial<FlowGuideCanvasProps>) => Promise<void>;
  unmount: () => void;
  root: HTMLElement;
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Lets the load, its drawing frame and the 50 ms rebuilding guard pass. */
export async function settle(): Promise<void> {
  await act(async () => {
    await sleep(80);
    await new Promise((r) => requestAnimationFrame(r));
  });
}

export async function mountCanvas(document: JsonObject, extra: Partial<FlowGuideCanvasProps> = {}): Promise<Harness> {
  const root = window.document.createElement("div");
  root.style.cssText = "position:relative;width:1100px;height:700px;display:flex";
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
        }}
        {...more}
      />
    );
  }
  let reactRoot: Root | undefined;
  await act(async () => {
    reactRoot = createRoot(root);
    reactRoot.render(<Host />);
  });
  await settle();
  return {
    changes,
    calls,
    latest: () => doc,
    cell: (logicalId) => root.querySelector(`g[data-cell-id$=":${CSS.escape(logicalId)}"]`),
    rerender: async (p) => {
      await act(async () => setExtra(p));
      await settle();
    },
    unmount: () => {
      act(() => reactRoot?.unmount());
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

/** Presses an element, moves the pointer in a few steps and releases it. */
export async function drag(el: Element, to: { x: number; y: number }, from = centreOf(el)): Promise<void> {
  await act(async () => {
    mouse("mousedown", el, from);
    for (let i = 1; i <= 5; i++) {
      mouse("mousemove", window.document, { x: from.x + ((to.x - from.x) * i) / 5, y: from.y + ((to.y - from.y) * i) / 5 });
    }
    mouse("mouseup", window.document, to);
  });
  await settle();
}

export async function click(el: Element, at = centreOf(el), init: MouseEventInit = {}): Promise<void> {
  await act(async () => {
    mouse("mousedown", el, at, init);
    mouse("mouseup", window.document, at, init);
    mouse("click", el, at, init);
  });
}
