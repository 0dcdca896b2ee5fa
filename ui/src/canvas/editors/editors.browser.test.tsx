// The in-place editors driven by the browser's own input: presses and keys that move the focus as a
// person's do, so an editor meets the losses of focus it meets in the window.
import { act } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { mountCanvas, settle, sleep, type Harness } from "../canvas-harness.tsx";
import type { JsonObject } from "../model.ts";
import { ROLE_CHIP_SIZE } from "../palette.ts";
import { execute, renameForm } from "../../model/commands.ts";

let h: Harness | undefined;
afterEach(() => {
  h?.unmount();
  h = undefined;
  vi.restoreAllMocks();
});

/** The page's monotonic clock, held still from now on and moved only by the test. */
function pageClock() {
  let now = performance.now();
  vi.spyOn(performance, "now").mockImplementation(() => now);
  return { tick: (ms: number) => void (now += ms) };
}

function twoForms(): JsonObject {
  return {
    id: "t",
    fields: [{ fieldId: "amount", label: "Amount", shape: { kind: "string" } }],
    flowGuides: [
      {
        id: "main",
        roles: ["Starter", "Clerk"],
        steps: [
          { op: "collect-fields", id: "A", label: "Order", fields: ["amount"], role: "Starter" },
          { op: "collect-fields", id: "B", label: "Review", fields: [], role: "Clerk" },
          { op: "collect-fields", id: "P", label: "Publish", fields: ["amount"], publish: true, role: "Starter" },
        ],
        edges: [
          { from: "A", to: "B", kind: "always" },
          { from: "A", to: "P", kind: "always" },
        ],
        layout: { steps: { A: { x: 80, y: 80 }, B: { x: 440, y: 80 }, P: { x: 800, y: 80 } }, fields: { amount: { stepId: "A", order: 0 } } },
      },
    ],
  };
}

const guideOf = (d: JsonObject) => (d.flowGuides as JsonObject[])[0]!;
const stepOf = (d: JsonObject, id: string) => (guideOf(d).steps as JsonObject[]).find((s) => s.id === id)!;
const fieldOf = (d: JsonObject, id: string) => (d.fields as JsonObject[]).find((f) => f.fieldId === id)!;
const find = <E extends Element>(selector: string) => h!.root.querySelector<E>(selector);

/** What has the focus and which part of its text is selected. */
const focus = () => {
  const e = window.document.activeElement as HTMLInputElement | null;
  return { className: e?.className, value: e?.value, selected: [e?.selectionStart, e?.selectionEnd] };
};

async function outsideButton(): Promise<HTMLButtonElement> {
  const button = window.document.createElement("button");
  button.textContent = "elsewhere";
  button.style.cssText = "position:absolute;right:0;top:0";
  h!.root.appendChild(button);
  return button;
}

/** A point of the blank canvas, below every form. */
const blankCanvas = async () => {
  await userEvent.click(find(".canvas-host svg")!, { position: { x: 60, y: 620 } });
};

const editors = [
  // The title band, above the form's New Field button.
  {
    name: "title",
    open: () => userEvent.dblClick(h!.cell("B")!.querySelector("rect")!, { position: { x: 60, y: 10 } }),
    input: ".form-title-editor__input",
    stored: (d: JsonObject) => stepOf(d, "B").label,
    shownBy: ["B"],
  },
  {
    name: "label",
    open: () => userEvent.dblClick(h!.cell("field:amount")!),
    input: ".field-label-editor__input",
    stored: (d: JsonObject) => fieldOf(d, "amount").label,
    // Its card, and the Publish form's row of it.
    shownBy: ["field:amount", "field-proj:P:amount"],
  },
];
const elsewhere = [
  { name: "a button", leave: async () => userEvent.click(await outsideButton()) },
  { name: "the blank canvas", leave: blankCanvas },
];

describe("an editor ends where the focus goes", () => {
  test.for(editors.flatMap((e) => elsewhere.map((w) => [e.name, w.name, e, w] as const)))("the %s editor left for %s stores its text at once", async ([, , editor, place]) => {
    h = await mountCanvas(twoForms());
    const clock = pageClock();
    await editor.open();
    const input = find<HTMLInputElement>(editor.input)!;
    // The double-click's presses end before the editor opens, so its focus stays.
    expect(focus()).toEqual({ className: input.className, value: input.value, selected: [0, input.value.length] });
    await userEvent.keyboard("Checked");
    // Past the label editor's first moments, in which the focus leaving keeps it open.
    clock.tick(200);
    await act(place.leave);
    expect(find(editor.input)).toBeNull();
    expect(editor.stored(h.latest())).toBe("Checked");
    await settle();
    expect(editor.shownBy.map((id) => h!.cell(id)!.querySelector("text")!.textContent)).toEqual(editor.shownBy.map(() => "Checked"));
  });

  test("the label editor keeps a loss of focus in its first 200 ms from storing or closing it", async () => {
    h = await mountCanvas(twoForms());
    const clock = pageClock();
    await editors[1]!.open();
    const input = find<HTMLInputElement>(".field-label-editor__input")!;
    await userEvent.keyboard("Checked");
    clock.tick(199);
    const count = h.changes.length;
    const button = await outsideButton();
    await act(() => userEvent.click(button));
    expect(find(".field-label-editor__input")).toBe(input);
    expect(h.changes.length).toBe(count);
    expect(fieldOf(h.latest(), "amount").label).toBe("Amount");
    clock.tick(1);
    await act(async () => input.focus());
    await act(() => userEvent.click(button));
    expect(find(".field-label-editor")).toBeNull();
    expect(fieldOf(h.latest(), "amount").label).toBe("Checked");
  });

  test("the role editor stays open while the focus moves inside it, and a move elsewhere stores its text and collapses the chip", async () => {
    h = await mountCanvas(twoForms());
    const chipWidth = () => Number(h!.cell("role-chip:B")!.querySelector("rect")!.getAttribute("width"));
    await userEvent.hover(h.cell("role-chip:B")!);
    // The click finds the chip by what it shows, which the hover changes: it waits for the hovered look.
    await expect.poll(chipWidth).toBeGreaterThan(ROLE_CHIP_SIZE);
    await userEvent.click(h.cell("role-chip:B")!);
    const input = find<HTMLInputElement>(".role-chip-editor__input")!;
    expect(focus()).toEqual({ className: "role-chip-editor__input", value: "Clerk", selected: [0, 5] });
    await userEvent.click(find(".role-chip-editor__menu-btn")!);
    expect([...h.root.querySelectorAll(".role-chip-editor__option")].map((o) => o.textContent)).toEqual(["Starter", "Clerk"]);
    expect(window.document.activeElement).toBe(input);
    // Tab takes the focus into the menu's first entry: still the editor's own.
    await userEvent.tab();
    expect(window.document.activeElement?.textContent).toBe("Starter");
    const count = h.changes.length;
    expect(find(".role-chip-editor")).not.toBeNull();
    await act(async () => input.focus());
    await userEvent.keyboard("Buyer");
    await act(async () => userEvent.click(await outsideButton()));
    expect(find(".role-chip-editor")).toBeNull();
    expect(h.changes.length).toBe(count + 1);
    expect(stepOf(h.latest(), "B").role).toBe("Buyer");
    await settle();
    expect(chipWidth()).toBe(ROLE_CHIP_SIZE);
  });
});

test("the label editor that New Field opens keeps the focus and its whole text after the press that opened it", async () => {
  let host: Harness | undefined;
  const withField = (d: JsonObject): JsonObject => {
    const next = structuredClone(d);
    (next.fields as JsonObject[]).push({ fieldId: "f2", label: "Field 2", shape: { kind: "string" } });
    const guide = guideOf(next);
    stepOf(next, "B").fields = ["f2"];
    ((guide.layout as JsonObject).fields as JsonObject).f2 = { stepId: "B", order: 0 };
    return next;
  };
  h = host = await mountCanvas(twoForms(), {
    onCreateFieldInForm: () => void host!.rerenderNow({ document: withField(host!.latest()), pendingFieldLabelEditId: "f2" }),
    onPendingFieldLabelEditHandled: () => void host!.rerenderNow({ pendingFieldLabelEditId: null }),
  });
  await userEvent.click(find(".form-empty-new-field")!);
  await settle();
  await sleep(250);
  expect(focus()).toEqual({ className: "field-label-editor__input", value: "Field 2", selected: [0, 7] });
  await userEvent.keyboard("Amount due{Enter}");
  expect(fieldOf(h.latest(), "f2").label).toBe("Amount due");
});

test("a renamed form reaches the document by one command and changes the cells of that form alone", async () => {
  h = await mountCanvas(twoForms());
  await editors[0]!.open();
  await settle();
  const before = h.latest();
  const count = h.changes.length;
  const touched = new Set<string>();
  const watch = new MutationObserver((records) => {
    // A part drawn anew is gone by now; its cell shows the change as a child added.
    for (const r of records.filter((record) => record.target.isConnected)) {
      const cell = (r.target instanceof Element ? r.target : r.target.parentElement)?.closest("[data-cell-id]");
      touched.add(cell?.getAttribute("data-cell-id") ?? "(outside any cell)");
    }
  });
  watch.observe(find(".canvas-host svg")!, { subtree: true, attributes: true, childList: true, characterData: true });
  await userEvent.keyboard("Check{Enter}");
  await settle();
  watch.disconnect();
  expect(h.changes.slice(count)).toEqual([execute(before, renameForm("B", "Check")).document]);
  // Form B alone: a new title moves no end of the edge into it, which keeps its drawing; nothing of form A.
  expect([...touched].map((id) => id.replace(/^[^:]*:/u, "")).sort()).toEqual(["B"]);
  expect(h.cell("B")!.textContent).toContain("Check");
});

test("a title stored while the canvas redraws another change is kept, and drawn once the redraw is over", async () => {
  h = await mountCanvas(twoForms());
  await editors[0]!.open();
  await userEvent.keyboard("Check");
  // A change from elsewhere: its load keeps the canvas busy a moment after it.
  await h.rerenderNow({ document: execute(h.latest(), renameForm("A", "Ordered")).document });
  await userEvent.keyboard("{Enter}");
  await settle();
  expect([stepOf(h.latest(), "A").label, stepOf(h.latest(), "B").label]).toEqual(["Ordered", "Check"]);
  expect([h.cell("A")!.textContent, h.cell("B")!.textContent]).toEqual(["Ordered", "Check"]);
});
