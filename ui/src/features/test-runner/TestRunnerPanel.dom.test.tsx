import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeClient } from "../../bridge/fake-client.ts";
import type { ActiveFormBoxOut, FormSpecOut, JsonObject } from "../../bridge/records.ts";
import { TestRunnerPanel } from "./TestRunnerPanel.tsx";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const amount = { fieldId: "amount", label: "Amount", help: null, required: true, shapeKind: "decimal", options: null };
const size = { fieldId: "size", label: "Size", help: null, required: false, shapeKind: "text", options: ["true", 2] };

function activeBox(id: string, extra: Partial<ActiveFormBoxOut> = {}): ActiveFormBoxOut {
  return {
    id, label: id.toUpperCase(), role: "Starter", publish: false, fields: [amount, size], layout: [],
    alwaysOptions: [], choiceOptions: [], canContinueWithoutChoice: true,
    chooseMin: 0, chooseMax: 0, alwaysOutCount: 0, outCount: 0,
    decisions: [{ id: `continue:${id}`, label: "Continue", fromFormBox: id, advances: true, advanceTo: [], enabled: true, blocking: [] }],
    ...extra,
  };
}

function form(boxes: ActiveFormBoxOut[], extra: Partial<FormSpecOut> = {}): FormSpecOut {
  return {
    flowGuideId: "main", flowGuideLabel: "Main", collectLabel: null, fields: [amount], layout: [], decisions: [],
    activeBoxes: boxes, formProgress: Object.fromEntries(boxes.map((b) => [b.id, "active"])),
    formBoxLabels: Object.fromEntries(boxes.map((b) => [b.id, b.label ?? b.id])), runCompleted: false, ...extra,
  };
}

const doc: JsonObject = { id: "@a/t@1.0.0", fields: [], flowGuides: [{ id: "main", steps: [], edges: [] }] };

function applied(next: FormSpecOut, extra: JsonObject = {}) {
  return { applied: true, runCompleted: next.runCompleted, formProgress: next.formProgress, blocking: [], form: next, triggerIntents: [], ...extra };
}

const statusText = () => document.querySelector(".test-runner > p.muted")?.textContent;

describe("test runner", () => {
  it("sends what was typed and the chosen option as received, and completes the run", async () => {
    const fake = fakeClient();
    render(<TestRunnerPanel client={fake.client} document={doc} />);
    expect(fake.next("session_start").args).toEqual({ document: doc, fieldsJson: null });
    expect(screen.getByText("Starting session…")).toBeTruthy();
    await act(async () => fake.answer("session_start", ["s1", form([activeBox("a")])]));
    expect(statusText()).toBe("guide: Main");

    fireEvent.change(screen.getByLabelText("Amount *"), { target: { value: "2.0" } });
    fireEvent.change(screen.getByLabelText("Size"), { target: { value: "0" } });
    fireEvent.blur(screen.getByLabelText("Size"));
    expect(fake.next("session_stage").args).toEqual({
      sessionId: "s1",
      patches: [{ fieldId: "amount", valueJson: "2.0" }, { fieldId: "size", valueJson: '"true"' }],
    });

    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    expect(fake.next("session_apply").args).toMatchObject({ decisionId: "continue:a", selectedAdvanceTo: [] });
    const done = form([], { runCompleted: true, formProgress: { a: "completed" } });
    await act(async () => fake.answer("session_apply", applied(done)));
    expect(statusText()).toBe("run completed");
    expect(document.querySelector(".runner-meta")?.textContent).toBe("Guide: Main · run completed");
    expect(screen.getByRole("heading", { name: "flat" })).toBeTruthy();
  });

  it("drops a late stage answer after an apply, and answers of a session replaced by Reset", async () => {
    const fake = fakeClient();
    render(<TestRunnerPanel client={fake.client} document={doc} />);
    await act(async () => fake.answer("session_start", ["s1", form([activeBox("a")])]));
    fireEvent.blur(screen.getByLabelText("Amount *"));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await act(async () => fake.answer("session_apply", applied(form([activeBox("b")]))));
    await act(async () => fake.answer("session_stage", { violations: [], form: form([activeBox("a")]) }));
    expect(screen.getByRole("heading", { name: "B · Starter" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    fireEvent.click(screen.getByRole("button", { name: "Reset" }));
    await act(async () => fake.answer("session_start", ["s2", form([activeBox("c")])]));
    await act(async () => fake.fail("session_apply", "unknown session 's1'"));
    expect(screen.queryByText("unknown session 's1'")).toBeNull();
    expect(screen.getByRole("heading", { name: "C · Starter" })).toBeTruthy();
  });

  it("keeps picks to the bounds and sends each box only its own picks", async () => {
    const fake = fakeClient();
    render(<TestRunnerPanel client={fake.client} document={doc} />);
    const choices = [{ to: "x", label: "To X" }, { to: "y", label: "To Y" }];
    const bounded = activeBox("a", { choiceOptions: choices, chooseMin: 1, chooseMax: 1, outCount: 2, canContinueWithoutChoice: false });
    await act(async () => fake.answer("session_start", ["s1", form([bounded, activeBox("b")])]));
    expect(screen.getByText("Next paths (pick 1)")).toBeTruthy();
    expect(screen.getByText("Select at least 1 more optional path(s) before Continue (0 of 1–1).")).toBeTruthy();
    const [continueA, continueB] = screen.getAllByRole("button", { name: /^Continue/ });
    expect(continueA?.textContent).toBe("Continue (pick paths)");
    expect((continueA as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(screen.getByLabelText("To X"));
    fireEvent.click(screen.getByLabelText("To Y"));
    expect((screen.getByLabelText("To Y") as HTMLInputElement).checked).toBe(false);
    fireEvent.click(continueB!);
    expect(fake.next("session_apply").args).toMatchObject({ decisionId: "continue:b", selectedAdvanceTo: [] });
    fireEvent.click(screen.getAllByRole("button", { name: /^Continue/ })[0]!);
    expect(fake.calls.filter((c) => c.command === "session_apply")[1]?.args).toMatchObject({ selectedAdvanceTo: ["x"] });
  });

  it("shows a fired wait and clears it", async () => {
    const fake = fakeClient();
    render(<TestRunnerPanel client={fake.client} document={doc} />);
    await act(async () => fake.answer("session_start", ["s1", form([activeBox("a")])]));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    const waiting = form([], { formProgress: { a: "waiting" }, formBoxLabels: { a: "Approve" } });
    await act(async () => fake.answer("session_apply", applied(waiting, { triggerIntents: [{ fromFormBox: "a", definitionId: "@x/y@1.0.0", mode: "wait", label: null }] })));
    expect(statusText()).toBe("applied · trigger wait · waiting on a (simulate clear below)");
    expect(screen.getByText("FormBoxes: Approve=waiting")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Simulate wait clear: Approve" }));
    expect(fake.next("session_resolve_wait").args).toEqual({ sessionId: "s1", formBoxId: "a" });
    await act(async () => fake.answer("session_resolve_wait", applied(form([activeBox("b")]))));
    expect(statusText()).toBe("wait cleared on a");
  });

  it("restarts after guide edits only once they pause, and not for edits outside the guides", async () => {
    vi.useFakeTimers();
    const fake = fakeClient();
    const view = render(<TestRunnerPanel client={fake.client} document={doc} />);
    await act(async () => fake.answer("session_start", ["s1", form([activeBox("a")])]));
    view.rerender(<TestRunnerPanel client={fake.client} document={{ ...doc, label: "renamed" }} />);
    for (const label of ["R", "Re", "Rev"]) {
      view.rerender(<TestRunnerPanel client={fake.client} document={{ ...doc, flowGuides: [{ id: "main", label, steps: [], edges: [] }] }} />);
      await act(async () => vi.advanceTimersByTimeAsync(100));
    }
    expect(fake.count("session_start")).toBe(1);
    await act(async () => vi.advanceTimersByTimeAsync(300));
    expect(fake.count("session_start")).toBe(2);
  });

  it("restarts after a guide edit that was undone within the quiet time", async () => {
    vi.useFakeTimers();
    const fake = fakeClient();
    const view = render(<TestRunnerPanel client={fake.client} document={doc} />);
    await act(async () => fake.answer("session_start", ["s1", form([activeBox("a")])]));
    view.rerender(<TestRunnerPanel client={fake.client} document={{ ...doc, flowGuides: [{ id: "main", label: "R", steps: [], edges: [] }] }} />);
    await act(async () => vi.advanceTimersByTimeAsync(100));
    view.rerender(<TestRunnerPanel client={fake.client} document={doc} />);
    await act(async () => vi.advanceTimersByTimeAsync(300));
    expect(fake.count("session_start")).toBe(2);
  });

  // The guide is edited, then a decision is asked for before the new session has answered: while the
  // quiet time runs, and after it, while the new session is starting.
  it.for([
    { name: "before the quiet time is over", wait: 100 },
    { name: "while the new session starts", wait: 300 },
  ])("sends a decision asked for $name to the new session", async ({ wait }) => {
    vi.useFakeTimers();
    const fake = fakeClient();
    const view = render(<TestRunnerPanel client={fake.client} document={doc} />);
    await act(async () => fake.answer("session_start", ["s1", form([activeBox("a")])]));
    fireEvent.change(screen.getByLabelText("Amount *"), { target: { value: "5" } });
    view.rerender(<TestRunnerPanel client={fake.client} document={{ ...doc, flowGuides: [{ id: "main", label: "R", steps: [], edges: [] }] }} />);
    await act(async () => vi.advanceTimersByTimeAsync(wait));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    expect(fake.count("session_apply")).toBe(0);
    expect(fake.count("session_start")).toBe(2);
    await act(async () => fake.answer("session_start", ["s2", form([activeBox("a")])]));
    expect(fake.next("session_apply").args).toEqual({
      sessionId: "s2",
      decisionId: "continue:a",
      patches: [{ fieldId: "amount", valueJson: "5" }],
      selectedAdvanceTo: [],
    });
    await act(async () => fake.answer("session_apply", applied(form([activeBox("b")]))));
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(fake.count("session_start")).toBe(2);
    expect(statusText()).toBe("applied");
    expect(screen.getByRole("heading", { name: "B · Starter" })).toBeTruthy();
  });

  it("shows Publish and Unpublish boxes without inputs and lists violations by field label", async () => {
    const fake = fakeClient();
    const guideDoc: JsonObject = {
      id: "@a/t@1.0.0",
      fields: [],
      flowGuides: [{ id: "main", steps: [{ op: "collect-fields", id: "p", label: "Publish", publish: true }], edges: [{ from: "p", to: "u", kind: "choice" }] }],
    };
    render(<TestRunnerPanel client={fake.client} document={guideDoc} />);
    await act(async () => fake.answer("session_start", ["s1", form([activeBox("p", { label: "Listing" }), activeBox("u", { label: "Withdraw", fields: [] })])]));
    expect(screen.getAllByText("Snapshot source")).toHaveLength(2);
    expect(screen.getByText(/^Unpublish — withdraws/)).toBeTruthy();
    expect(screen.queryByRole("textbox")).toBeNull();
    fireEvent.click(screen.getAllByRole("button", { name: "Continue" })[0]!);
    const blocking = [
      { fieldId: "amount", path: null, rule: "shape", level: "shape", message: "expected `string`" },
      { fieldId: "", path: null, rule: "trigger-spawn", level: "invariant", message: "Triggered Process spawn failed; FormBox left active" },
    ];
    await act(async () => fake.answer("session_apply", { ...applied(form([activeBox("p")])), applied: false, blocking }));
    expect(statusText()).toBe("blocked (2)");
    expect(Array.from(document.querySelectorAll(".violations li")).map((li) => li.textContent)).toEqual([
      "Amount: expected `text`",
      "Field: Triggered Process spawn failed; FormBox left active",
    ]);
  });
});
