import { act } from "react";
import { afterEach, describe, expect, test } from "vitest";
import { centreOf, click, drag, mountCanvas, mouse, pageOf, settle, type Harness } from "./canvas-harness.tsx";
import type { JsonObject } from "./model.ts";
import { deleteField, deleteForm } from "../model/document-ops.ts";

let h: Harness | undefined;
afterEach(() => {
  h?.unmount();
  h = undefined;
});

const guideOf = (d: JsonObject) => (d.flowGuides as JsonObject[])[0]!;
const stepsOf = (d: JsonObject) => guideOf(d).steps as JsonObject[];
const stepOf = (d: JsonObject, id: string) => stepsOf(d).find((s) => s.id === id)!;

function sample(withLayout = true): JsonObject {
  const guide: JsonObject = {
    id: "main",
    label: "Main",
    roles: ["Starter"],
    steps: [
      { op: "collect-fields", id: "A", label: "Order", fields: ["amount", "note"], role: "Starter", show: [{ process: "self", flow: "*", field: "seen", freshness: "live" }] },
      { op: "collect-fields", id: "B", label: "Review", fields: [], role: "Starter" },
      { op: "collect-fields", id: "P", label: "Publish", fields: [], publish: true, role: "Starter" },
    ],
    edges: [
      { from: "A", to: "B", kind: "always" },
      { from: "A", to: "P", kind: "always" },
    ],
  };
  if (withLayout) {
    guide.layout = {
      steps: { A: { x: 80, y: 80 }, B: { x: 440, y: 80 }, P: { x: 80, y: 380 } },
      fields: { amount: { stepId: "A", order: 0 }, note: { stepId: "A", order: 1 } },
    };
  }
  return {
    id: "t",
    label: "T",
    fields: [
      { fieldId: "amount", label: "Amount", shape: { kind: "string" }, required: true },
      { fieldId: "note", label: "Note", shape: { kind: "string" } },
      { fieldId: "seen", label: "Seen", shape: { kind: "string" } },
    ],
    flowGuides: [guide],
  };
}

describe("redraw", () => {
  test("a guide without positions gets the default grid first, then draws", async () => {
    h = await mountCanvas(sample(false));
    const positioned = h.changes.find((d) => guideOf(d).layout !== undefined)!;
    expect((guideOf(positioned).layout as JsonObject).steps).toEqual({ A: { x: 80, y: 80 }, B: { x: 440, y: 80 }, P: { x: 800, y: 80 } });
    expect(h.cell("A")).not.toBeNull();
  });

  test("in monitor mode the grid is drawn and nothing is written", async () => {
    h = await mountCanvas(sample(false), { mode: "monitor" });
    expect(h.changes).toEqual([]);
    expect(h.cell("P")).not.toBeNull();
  });
});

describe("selection", () => {
  test("pressing a field card reports its form before the field, and both badges as null", async () => {
    h = await mountCanvas(sample());
    h.calls.length = 0;
    await click(h.cell("field:note")!);
    expect(h.calls.slice(0, 5)).toEqual(["role(null)", "form(A)", "field(note)", "outgoing(null)", "incoming(null)"]);
  });

  test("given one handler, a press reports all its selection changes at once, in the same order", async () => {
    const reports: string[][] = [];
    h = await mountCanvas(sample(), { onSelectionChanges: (changes) => reports.push(changes.map((c) => `${c.slot}(${c.value})`)) });
    h.calls.length = 0;
    await click(h.cell("field:note")!);
    expect(reports).toEqual([["role(null)", "form(A)", "field(note)", "outBadge(null)", "inBadge(null)"]]);
    expect(h.calls).toEqual([]);
  });

  test("the selection frame follows its form after a field once selected is deleted", async () => {
    // The frame stands 4 px outside the form on every side.
    const frameAroundForm = () => {
      const frame = h!.root.querySelector(".x6-widget-selection-box")!.getBoundingClientRect();
      const form = h!.cell("B")!.querySelector("rect")!.getBoundingClientRect();
      return [frame.x + 4 - form.x, frame.y + 4 - form.y, frame.width - 8 - form.width, frame.height - 8 - form.height].map(Math.round);
    };
    h = await mountCanvas(sample());
    await click(h.cell("field:note")!);
    await click(h.cell("B")!);
    await h.rerender({ document: deleteField(h.latest(), "note") });
    expect(frameAroundForm()).toEqual([0, 0, 0, 0]);
    await act(async () => h!.root.querySelector<HTMLButtonElement>('[aria-label="Zoom in"]')!.click());
    await settle();
    expect(frameAroundForm()).toEqual([0, 0, 0, 0]);
  });

  test("pressing a path badge reports the badge, the other badge, the form and the field", async () => {
    h = await mountCanvas(sample());
    h.calls.length = 0;
    await click(h.cell("path-badge:A")!);
    expect(h.calls.slice(0, 5)).toEqual(["role(null)", "outgoing(A)", "incoming(null)", "form(A)", "field(null)"]);
  });

  test("pressing a role chip selects its role: its chip is primary, chips of the same role are peers", async () => {
    const document = sample();
    stepsOf(document).push({ op: "collect-fields", id: "C", label: "File", fields: [], role: "Clerk" });
    (guideOf(document).roles as string[]).push("Clerk");
    ((guideOf(document).layout as JsonObject).steps as JsonObject).C = { x: 800, y: 80 };
    h = await mountCanvas(document);
    h.calls.length = 0;
    await click(h.cell("role-chip:A")!);
    await settle();
    expect(h.calls.slice(0, 5)).toEqual(["role(Starter)", "form(null)", "field(null)", "outgoing(null)", "incoming(null)"]);
    // As the page draws them: the peers' look comes from a style rule of the canvas.
    const look = (formId: string) => {
      const chip = h!.cell(`role-chip:${formId}`)!;
      const body = getComputedStyle(chip.querySelector("rect")!);
      return [body.fill, body.stroke, body.strokeWidth, getComputedStyle(chip.querySelector("text")!).fill];
    };
    const [pink, selectedFill, surface, grey, ink] = ["rgb(184, 50, 110)", "rgb(252, 232, 241)", "rgb(255, 253, 250)", look("C")[1], look("C")[3]];
    expect([look("A"), look("B"), look("C")]).toEqual([
      [selectedFill, pink, "2.5px", pink],
      [surface, pink, "2px", pink],
      [surface, grey, "1.75px", ink],
    ]);
    expect([grey, ink]).not.toContain(pink);
    // A press on a peer's chip makes it the primary one, and the chip pressed before a peer.
    await click(h.cell("role-chip:B")!);
    await settle();
    expect([look("A"), look("B")]).toEqual([
      [surface, pink, "2px", pink],
      [selectedFill, pink, "2.5px", pink],
    ]);
    // A press on a form ends the selection of the role: its peers are plain again.
    await click(h.cell("A")!);
    await settle();
    expect(look("B")).toEqual([surface, grey, "1.75px", ink]);
  });

  test.each(["Case Worker", 'Say "hi"', "back\\slash", "two\nlines", "] { } <b>"])("a role named %j chosen by the host draws its chips as peers, and no other", async (role) => {
    const document = sample();
    for (const step of stepsOf(document).slice(0, 2)) step.role = role;
    guideOf(document).roles = ["Starter", role];
    h = await mountCanvas(document);
    await h.rerender({ selectedRole: role });
    const stroke = (formId: string) => getComputedStyle(h!.cell(`role-chip:${formId}`)!.querySelector("rect")!).stroke;
    expect([stroke("A"), stroke("B")]).toEqual(["rgb(184, 50, 110)", "rgb(184, 50, 110)"]);
    expect(stroke("P")).not.toBe("rgb(184, 50, 110)");
  });

  test("a press with a modifier key does nothing", async () => {
    h = await mountCanvas(sample());
    h.calls.length = 0;
    await click(h.cell("path-badge:A")!, undefined, { shiftKey: true });
    expect(h.calls).toEqual([]);
  });
});

describe("the page's wheel listeners", () => {
  // WebKit restyles and lays out the whole page each time a wheel listener comes or goes.
  test("a click on a form, a drag of a form and a pan of the blank canvas neither add nor remove one", async () => {
    h = await mountCanvas(sample());
    const changes: string[] = [];
    const proto = EventTarget.prototype;
    const { addEventListener: add, removeEventListener: remove } = proto;
    const note = (what: string, type: string) => {
      if (type === "wheel" || type === "mousewheel") changes.push(`${what} ${type}`);
    };
    proto.addEventListener = function (this: EventTarget, type: string, ...rest: [EventListenerOrEventListenerObject | null, (boolean | AddEventListenerOptions)?]) {
      note("add", type);
      add.call(this, type, ...rest);
    };
    proto.removeEventListener = function (this: EventTarget, type: string, ...rest: [EventListenerOrEventListenerObject | null, (boolean | EventListenerOptions)?]) {
      note("remove", type);
      remove.call(this, type, ...rest);
    };
    try {
      await click(h.cell("B")!);
      const from = centreOf(h.cell("B")!);
      await drag(h.cell("B")!, { x: from.x + 60, y: from.y });
      const blank = pageOf(h.cell("A")!, { x: 80, y: 80 }, { x: 360, y: 320 });
      await drag(window.document.elementFromPoint(blank.x, blank.y)!, { x: blank.x - 60, y: blank.y - 30 }, blank);
    } finally {
      proto.addEventListener = add;
      proto.removeEventListener = remove;
    }
    expect(changes).toEqual([]);
    // The gestures did what they do.
    const steps = (guideOf(h.latest()).layout as JsonObject).steps as Record<string, { x: number }>;
    expect(steps.B!.x).toBeGreaterThan(440);
  });
});

describe("dragging", () => {
  test("a form dragged 200 to the right stores its new position", async () => {
    h = await mountCanvas(sample());
    const form = h.cell("B")!;
    const from = centreOf(form);
    const cellId = form.getAttribute("data-cell-id");
    await drag(form, { x: from.x + 200 * 1.4, y: from.y });
    // The document passed back shows what is drawn, so the cells are kept rather than rebuilt.
    expect(h.cell("B")!.getAttribute("data-cell-id")).toBe(cellId);
    const layout = guideOf(h.latest()).layout as JsonObject;
    const b = (layout.steps as JsonObject).B as { x: number; y: number };
    // The pointer snaps to the 10-unit grid, so the form lands within one grid step of 640.
    expect(Math.abs(b.x - 640)).toBeLessThanOrEqual(10);
    expect(b.y).toBe(80);
  });

  test("any drop removes every auto-titled form without fields or edges; an empty titled one stays", async () => {
    const document = sample();
    stepsOf(document).push({ op: "collect-fields", id: "U", label: "Unnamed-Form-2", fields: [], role: "Starter" });
    ((guideOf(document).layout as JsonObject).steps as JsonObject).U = { x: 800, y: 80 };
    h = await mountCanvas(document);
    expect(h.cell("U")).not.toBeNull();
    const form = h.cell("B")!;
    const from = centreOf(form);
    await drag(form, { x: from.x, y: from.y + 60 * 1.4 });
    expect(h.cell("U")).toBeNull();
    expect(stepsOf(h.latest()).map((s) => s.id)).toEqual(["A", "B", "P"]);
    expect(Object.keys((guideOf(h.latest()).layout as JsonObject).steps as JsonObject).sort()).toEqual(["A", "B", "P"]);
  });
});

describe("empty automatic forms", () => {
  const blankClick = async () => {
    const blank = pageOf(h!.cell("A")!, { x: 80, y: 80 }, { x: 60, y: 620 });
    await click(h!.root.querySelector(".canvas-host svg")!, blank);
  };

  test("a blank click keeps the forms that hold something of the user's and removes the others", async () => {
    const d = sample();
    const at = (guideOf(d).layout as JsonObject).steps as JsonObject;
    const empty = (id: string, extra: JsonObject) => {
      stepsOf(d).push({ op: "collect-fields", id, label: `Unnamed-Form-${id}`, fields: [], ...extra });
      at[id] = { x: 80 + 260 * (stepsOf(d).length - 4), y: 700 };
    };
    empty("9", { role: "Starter" });
    empty("10", { role: "Clerk" });
    empty("11", { assignmentStrategy: "round-robin" });
    empty("12", { triggers: [{ definitionId: "@a/next@1.0.0", mode: "wait" }] });
    empty("13", { show: [{ process: "self", flow: "*", field: "seen", freshness: "live" }] });
    h = await mountCanvas(d);
    await blankClick();
    expect(stepsOf(h.latest()).map((s) => s.id)).toEqual(["A", "B", "P", "10", "11", "12", "13"]);
  });

  test("the guide's only form survives being dragged and a blank click", async () => {
    const only: JsonObject = {
      id: "@local/untitled@0.1.0",
      fields: [],
      flowGuides: [
        {
          id: "main",
          roles: ["Starter"],
          steps: [{ op: "collect-fields", id: "A", label: "Unnamed-Form-1", fields: [], role: "Starter" }],
          edges: [],
          layout: { steps: { A: { x: 80, y: 80 } }, fields: {} },
        },
      ],
    };
    h = await mountCanvas(only);
    const from = centreOf(h.cell("A")!);
    await drag(h.cell("A")!, { x: from.x + 100, y: from.y + 60 });
    await settle();
    await blankClick();
    expect(h.changes.length).toBeGreaterThan(0);
    expect(stepsOf(h.latest()).map((s) => s.id)).toEqual(["A"]);
    expect(h.cell("A")).not.toBeNull();
  });
});

function adjacentPublish(): JsonObject {
  const d = sample();
  const guide = guideOf(d);
  (guide.layout as JsonObject).steps = { A: { x: 80, y: 80 }, P: { x: 300, y: 80 }, B: { x: 700, y: 80 } };
  return d;
}

describe("field placement", () => {
  test("a card dropped on a Publish form adds exactly that field, keeps the card home and selects the Publish form", async () => {
    h = await mountCanvas(adjacentPublish());
    // Every card of A stands within 16 units of the Publish form; only the dropped one is published.
    const card = h.cell("field:note")!;
    await drag(card, centreOf(h.cell("P")!));
    const doc = h.latest();
    expect(stepOf(doc, "P").fields).toEqual(["note"]);
    // The card goes back home, re-stacked by where it was dropped.
    expect([...(stepOf(doc, "A").fields as string[])].sort()).toEqual(["amount", "note"]);
    expect(h.calls.slice(-2)).toEqual(["form(P)", "field(null)"]);
    await drag(h.cell("field:note")!, centreOf(h.cell("P")!));
    expect(stepOf(h.latest(), "P").fields).toEqual(["note"]);
  });

  test("a known row dragged out of its form goes back and keeps its show entry", async () => {
    h = await mountCanvas(sample());
    const row = h.root.querySelector('g[data-cell-id*=":known-show:A:"]')!;
    const at = centreOf(row);
    await drag(row, { x: at.x + 600, y: at.y + 300 });
    const a = stepOf(h.latest(), "A");
    expect(a.show).toEqual([{ process: "self", flow: "*", field: "seen", freshness: "live" }]);
    expect([...(a.fields as string[])].sort()).toEqual(["amount", "note"]);
  });

  test("a card dropped into another form leaves the unnamed form it emptied, which goes", async () => {
    const d = sample();
    const guide = guideOf(d);
    stepOf(d, "A").fields = ["amount"];
    stepsOf(d).push({ op: "collect-fields", id: "U", label: "Unnamed-Form-2", fields: ["note"], role: "Starter" });
    (guide.layout as JsonObject).steps = { A: { x: 80, y: 80 }, B: { x: 440, y: 80 }, P: { x: 80, y: 380 }, U: { x: 800, y: 80 } };
    (guide.layout as JsonObject).fields = { amount: { stepId: "A", order: 0 }, note: { stepId: "U", order: 0 } };
    h = await mountCanvas(d);
    await drag(h.cell("field:note")!, centreOf(h.cell("B")!));
    const doc = h.latest();
    expect(stepsOf(doc).map((s) => s.id)).toEqual(["A", "B", "P"]);
    expect(stepOf(doc, "B").fields).toEqual(["note"]);
    expect(h.cell("U")).toBeNull();
  });

  test("a card dropped on empty canvas gets a form of its own", async () => {
    h = await mountCanvas(sample());
    const card = h.cell("field:note")!;
    const target = pageOf(h.cell("A")!, { x: 80, y: 80 }, { x: 700, y: 560 });
    await drag(card, target);
    const doc = h.latest();
    const wrapper = stepsOf(doc).find((s) => s.label === "Unnamed-Form-1")!;
    expect(wrapper).toMatchObject({ fields: ["note"], role: "Starter" });
    expect(stepOf(doc, "A").fields).toEqual(["amount"]);
  });
});

describe("guards", () => {
  test("monitor mode commits nothing: forms do not move and blank clicks remove nothing", async () => {
    const d = sample();
    stepsOf(d).push({ op: "collect-fields", id: "E", label: "Unnamed-Form-3", fields: [] });
    ((guideOf(d).layout as JsonObject).steps as JsonObject).E = { x: 800, y: 400 };
    h = await mountCanvas(d, { mode: "monitor" });
    const form = h.cell("B")!;
    const before = centreOf(form);
    await drag(form, { x: before.x + 200, y: before.y });
    await click(h.root.querySelector(".canvas-host svg")!, pageOf(h.cell("A")!, { x: 80, y: 80 }, { x: 60, y: 600 }));
    expect(h.changes).toEqual([]);
    expect(centreOf(h.cell("B")!)).toEqual(before);
    expect(h.cell("E")).not.toBeNull();
  });
});

describe("connecting", () => {
  test("while an edge is drawn every form shows its ports, and none once it is dropped", async () => {
    h = await mountCanvas(sample());
    const shown = (id: string) => getComputedStyle(h!.cell(id)!.querySelector('[port="left"]')!).visibility;
    const port = h.cell("B")!.querySelector('[port="right"]')!;
    const from = centreOf(port);
    await act(async () => {
      mouse("mousedown", port, from);
      mouse("mousemove", port, { x: from.x + 40, y: from.y + 40 });
    });
    expect([shown("A"), shown("P")]).toEqual(["visible", "visible"]);
    await act(async () => mouse("mouseup", window.document.body, { x: from.x + 40, y: from.y + 40 }));
    await settle();
    expect([shown("A"), shown("P")]).toEqual(["hidden", "hidden"]);
  });

  test("a hovered form shows its ports, and hides them once the pointer has left it", async () => {
    h = await mountCanvas(sample());
    const shown = (id: string) => getComputedStyle(h!.cell(id)!.querySelector('[port="left"]')!).visibility;
    const hover = (type: "mouseover" | "mouseout", id: string) => {
      const el = h!.cell(id)!.querySelector("rect")!;
      const at = centreOf(el);
      el.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: at.x, clientY: at.y }));
    };
    act(() => hover("mouseover", "B"));
    await settle();
    expect([shown("A"), shown("B")]).toEqual(["hidden", "visible"]);
    act(() => hover("mouseout", "B"));
    await act(() => new Promise((r) => setTimeout(r, 250)));
    await settle();
    expect(shown("B")).toBe("hidden");
  });

  test("an edge dropped on empty canvas makes a new form centred on the drop point", async () => {
    h = await mountCanvas(sample());
    const port = h.cell("B")!.querySelector('[port="right"]')!;
    const drop = pageOf(h.cell("A")!, { x: 80, y: 80 }, { x: 900, y: 500 });
    await drag(port, drop);
    const doc = h.latest();
    const made = stepsOf(doc).find((s) => s.label === "Unnamed-Form-1")!;
    expect(made).toMatchObject({ op: "collect-fields", role: "Starter", fields: [] });
    const at = ((guideOf(doc).layout as JsonObject).steps as JsonObject)[String(made.id)] as { x: number; y: number };
    expect(Math.abs(at.x - 790)).toBeLessThanOrEqual(2);
    expect(Math.abs(at.y - 450)).toBeLessThanOrEqual(2);
    expect(guideOf(doc).edges).toContainEqual({ from: "B", to: made.id, kind: "always" });
  });

  test("clicking an edge switches its kind once per 120 ms", async () => {
    h = await mountCanvas(sample());
    const edge = h.root.querySelector('g[data-cell-id*=":e-A-B-"] path')!;
    const mid = centreOf(edge);
    await click(edge, mid);
    await click(edge, mid);
    const kinds = () => (guideOf(h!.latest()).edges as JsonObject[]).find((e) => e.to === "B")!.kind;
    expect(kinds()).toBe("choice");
    await settle();
    await sleepPast();
    await click(h.root.querySelector('g[data-cell-id*=":e-A-B-"] path')!, mid);
    expect(kinds()).toBe("always");
  });
});

const sleepPast = () => new Promise((r) => setTimeout(r, 130));

describe("overlays", () => {
  const dblclick = async (el: Element) => {
    await act(async () => {
      el.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, cancelable: true, ...centreOf(el), clientX: centreOf(el).x, clientY: centreOf(el).y }));
    });
  };
  const type = async (input: HTMLInputElement, text: string, key = "Enter") => {
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => {
      input.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    });
  };

  test("double-clicking a form edits its title; Enter stores it trimmed, Escape changes nothing", async () => {
    h = await mountCanvas(sample());
    await dblclick(h.cell("B")!);
    const input = h.root.querySelector<HTMLInputElement>(".form-title-editor__input")!;
    expect(input.value).toBe("Review");
    expect(document.activeElement).toBe(input);
    await type(input, "  Check  ");
    expect(stepOf(h.latest(), "B").label).toBe("Check");
    await settle();
    const count = h.changes.length;
    await dblclick(h.cell("B")!);
    await type(h.root.querySelector<HTMLInputElement>(".form-title-editor__input")!, "Other", "Escape");
    expect(h.changes.length).toBe(count);
    expect(h.root.querySelector(".form-title-editor")).toBeNull();
  });

  test("a double-click that arrives while the canvas redraws opens the title editor once it is free", async () => {
    h = await mountCanvas(sample());
    // A new document from the host: its load keeps the canvas busy a moment after it.
    await h.rerenderNow({ document: deleteForm(h.latest(), "P") });
    await dblclick(h.cell("B")!);
    await settle();
    expect(h.root.querySelector<HTMLInputElement>(".form-title-editor__input")?.value).toBe("Review");
  });

  test("double-clicking a field card edits its label with the text selected", async () => {
    h = await mountCanvas(sample());
    await dblclick(h.cell("field:note")!);
    const input = h.root.querySelector<HTMLInputElement>(".field-label-editor__input")!;
    expect([input.value, input.selectionStart, input.selectionEnd]).toEqual(["Note", 0, 4]);
    // Opened for another field while this one is still open, the editor holds that field's name.
    await dblclick(h.cell("field:amount")!);
    expect(h.root.querySelector<HTMLInputElement>(".field-label-editor__input")!.value).toBe("Amount");
    await dblclick(h.cell("field:note")!);
    await type(h.root.querySelector<HTMLInputElement>(".field-label-editor__input")!, "Remark");
    const note = (h.latest().fields as JsonObject[]).find((f) => f.fieldId === "note")!;
    expect(note.label).toBe("Remark");
  });

  test("an open editor whose field or form is deleted closes and stores nothing", async () => {
    h = await mountCanvas(sample());
    const count = h.changes.length;
    await dblclick(h.cell("field:note")!);
    const withoutNote = deleteField(h.latest(), "note");
    await h.rerender({ document: withoutNote });
    expect(h.root.querySelector(".field-label-editor")).toBeNull();
    await dblclick(h.cell("B")!);
    await h.rerender({ document: deleteForm(withoutNote, "B") });
    expect(h.root.querySelector(".form-title-editor")).toBeNull();
    expect(h.changes.length).toBe(count);
  });

  test("an empty form offers New Field; a Publish form does not", async () => {
    const created: string[] = [];
    h = await mountCanvas(sample(), { onCreateFieldInForm: (id) => created.push(id) });
    const buttons = [...h.root.querySelectorAll<HTMLButtonElement>(".form-empty-new-field")];
    expect(buttons.map((b) => b.getAttribute("aria-label"))).toEqual(["New Field"]);
    await act(async () => buttons[0]!.click());
    expect(created).toEqual(["B"]);
  });

  test("New Field follows the forms: a card dropped into the empty form takes its button, a form emptied gets one", async () => {
    h = await mountCanvas(sample());
    const offered = () => [...h!.root.querySelectorAll(".form-empty-new-field")].length;
    expect(offered()).toBe(1);
    const into = centreOf(h.cell("B")!);
    await drag(h.cell("field:note")!, into);
    expect(stepOf(h.latest(), "B").fields).toEqual(["note"]);
    expect(offered()).toBe(0);
    await drag(h.cell("field:amount")!, centreOf(h.cell("B")!));
    expect(stepOf(h.latest(), "A").fields ?? []).toEqual([]);
    expect(offered()).toBe(1);
  });

  test("New Field stays over its form through a zoom and a pan, and follows the forms after them", async () => {
    h = await mountCanvas(sample());
    const offered = () => [...h!.root.querySelectorAll(".form-empty-new-field")];
    const overB = () => {
      const form = h!.cell("B")!.querySelector("rect")!.getBoundingClientRect();
      const button = centreOf(offered()[0]!);
      return button.x > form.left && button.x < form.right && button.y > form.top && button.y < form.bottom;
    };
    const zoom = (title: string) => act(async () => h!.root.querySelector<HTMLButtonElement>(`[title="${title}"]`)!.click());
    const before = centreOf(offered()[0]!);
    await zoom("Zoom in");
    expect(centreOf(offered()[0]!)).not.toEqual(before);
    expect(overB()).toBe(true);
    const blank = pageOf(h.cell("A")!, { x: 80, y: 80 }, { x: 60, y: 620 });
    await drag(h.root.querySelector(".canvas-host svg")!, { x: blank.x + 90, y: blank.y - 40 }, blank);
    expect(overB()).toBe(true);
    await drag(h.cell("field:note")!, centreOf(h.cell("B")!));
    expect(offered()).toEqual([]);
    await zoom("Zoom out");
    expect(offered()).toEqual([]);
  });

  test("Fit fits the canvas's present size after the canvas was narrowed", async () => {
    const document = sample();
    const layout = guideOf(document).layout as JsonObject;
    layout.steps = { ...(layout.steps as JsonObject), B: { x: 1400, y: 80 } };
    h = await mountCanvas(document);
    const fit = () => act(async () => h!.root.querySelector<HTMLButtonElement>('[title="Fit to screen"]')!.click());
    await fit();
    h.root.style.width = "600px";
    await settle();
    await fit();
    const host = h.root.querySelector(".canvas-host")!.getBoundingClientRect();
    for (const id of ["A", "B", "P"]) {
      const form = h.cell(id)!.querySelector("rect")!.getBoundingClientRect();
      expect([form.left >= host.left, form.right <= host.right], id).toEqual([true, true]);
    }
  });

  test("the zoom toolbar starts at 140 %, keeps to 25-300 % and resets", async () => {
    h = await mountCanvas(sample());
    const label = () => h!.root.querySelector(".canvas-zoom-controls__label")!;
    const out = h.root.querySelector<HTMLButtonElement>('[aria-label="Zoom out"]')!;
    const zoomIn = h.root.querySelector<HTMLButtonElement>('[aria-label="Zoom in"]')!;
    expect(label().textContent).toBe("140%");
    for (let i = 0; i < 12; i++) await act(async () => zoomIn.click());
    expect([label().textContent, zoomIn.disabled]).toEqual(["300%", true]);
    for (let i = 0; i < 25; i++) await act(async () => out.click());
    expect([label().textContent, out.disabled]).toEqual(["25%", true]);
    await act(async () => (label() as HTMLButtonElement).click());
    expect(label().getAttribute("aria-label")).toBe("Zoom 140 percent. Click to reset");
  });

  test("a form far off the view is drawn once Fit brings it into view", async () => {
    const document = sample();
    const layout = guideOf(document).layout as JsonObject;
    // Far enough to lie outside what is drawn at first, near enough for the least zoom to show it.
    layout.steps = { ...(layout.steps as JsonObject), B: { x: 3000, y: 2000 } };
    h = await mountCanvas(document);
    expect(h.cell("B"), "B is not drawn at first").toBeNull();
    const fit = h.root.querySelector<HTMLButtonElement>('[aria-label="Fit to screen"]')!;
    await act(async () => fit.click());
    await settle();
    expect(h.cell("B")?.textContent).toContain("Review");
  });

  test("a blank click clears the selection and removes an empty unnamed form without edges", async () => {
    const d = sample();
    stepsOf(d).push({ op: "collect-fields", id: "E", label: "Unnamed-Form-3", fields: [] });
    ((guideOf(d).layout as JsonObject).steps as JsonObject).E = { x: 800, y: 400 };
    h = await mountCanvas(d);
    await click(h.cell("B")!);
    h.calls.length = 0;
    const blank = pageOf(h.cell("A")!, { x: 80, y: 80 }, { x: 60, y: 620 });
    await click(h.root.querySelector(".canvas-host svg")!, blank);
    expect(h.calls).toContain("form(null)");
    expect(stepsOf(h.latest()).map((s) => s.id)).toEqual(["A", "B", "P"]);
  });

  test("a hovered role chip opens the role editor; Enter stores the role, System is refused on an ordinary form", async () => {
    h = await mountCanvas(sample());
    const chip = h.cell("role-chip:B")!;
    await act(async () => {
      chip.dispatchEvent(new MouseEvent("mouseover", { bubbles: true, clientX: centreOf(chip).x, clientY: centreOf(chip).y }));
      chip.dispatchEvent(new MouseEvent("mouseenter", { bubbles: false, clientX: centreOf(chip).x, clientY: centreOf(chip).y }));
    });
    await click(h.cell("role-chip:B")!);
    const input = h.root.querySelector<HTMLInputElement>(".role-chip-editor__input")!;
    expect(input.value).toBe("Starter");
    await type(input, "Buyer");
    expect(stepOf(h.latest(), "B").role).toBe("Buyer");
    expect(guideOf(h.latest()).roles).toContain("Buyer");
    await settle();
    const count = h.changes.length;
    await click(h.cell("role-chip:B")!);
    await type(h.root.querySelector<HTMLInputElement>(".role-chip-editor__input")!, "System");
    expect(h.changes.length).toBe(count);
    expect(h.root.querySelector(".role-chip-editor")).toBeNull();
  });
});
