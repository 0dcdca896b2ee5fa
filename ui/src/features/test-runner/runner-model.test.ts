import { describe, expect, it } from "vitest";
import { applyStatus, boxKind, patchFor, systemStepIds, togglePick, type RunnerBox } from "./runner-model.ts";

describe("runner patches", () => {
  it.each([
    ["2.0", "2.0"],
    ["1e400", "1e400"],
    ["12345678901234567890", "12345678901234567890"],
    [" 42 ", " 42 "],
    ["true", "true"],
    ['{"a": [1, 2]}', '{"a": [1, 2]}'],
    ["abc", '"abc"'],
    ["007", '"007"'],
    ["   ", '"   "'],
    ['"42"', '"42"'],
    ["", null],
  ])("typed %j is sent as %j", (typed, valueJson) => {
    expect(patchFor("f", { typed })).toEqual({ fieldId: "f", valueJson });
  });

  it.each([
    ["true", '"true"'],
    [2, "2"],
    [true, "true"],
    [{ code: "x" }, '{"code":"x"}'],
  ])("option %j is sent as the value received", (option, valueJson) => {
    expect(patchFor("f", { option })).toEqual({ fieldId: "f", valueJson });
  });
});

function box(bounds?: RunnerBox["bounds"]): RunnerBox {
  return {
    id: "b", label: null, role: null, publish: false, fields: [], layout: [], alwaysOptions: [],
    choiceOptions: [{ to: "x", label: "X" }, { to: "y", label: "Y" }], canContinueWithoutChoice: false, decisions: [], bounds,
  };
}

describe("ticking paths", () => {
  it("refuses a pick beyond the upper bound and always allows unticking", () => {
    const b = box({ alwaysOutCount: 0, outCount: 2, chooseMin: 1, chooseMax: 1 });
    const one = togglePick({}, b, "x");
    expect(one).toEqual({ b: ["x"] });
    expect(togglePick(one, b, "y")).toBe(one);
    expect(togglePick(one, b, "x")).toEqual({ b: [] });
    expect(togglePick(togglePick({}, box(), "x"), box(), "y")).toEqual({ b: ["x", "y"] });
  });
});

describe("apply status", () => {
  const result = { applied: true, runCompleted: false, formProgress: {}, blocking: [], form: {} as never, triggerIntents: [] };
  it.each([
    [{ ...result, applied: false, blocking: [{}, {}] as never }, "blocked (2)"],
    [{ ...result, runCompleted: true }, "run completed"],
    [{ ...result }, "applied"],
    [
      { ...result, formProgress: { a: "completed", w: "waiting" }, triggerIntents: [{ mode: "wait" }, { mode: "oneWay" }] as never },
      "applied · trigger wait, oneWay · waiting on w (simulate clear below)",
    ],
  ])("%#", (answer, status) => {
    expect(applyStatus(answer)).toBe(status);
  });
});

describe("box kinds", () => {
  // A Publish step whose choices lead on to an Unpublish step, back to a form with fields and to an
  // empty form; and an Unpublish step no edge leads to.
  const step = (id: string, extra: object = {}) => ({ op: "collect-fields", id, label: id, fields: [], ...extra });
  const ids = systemStepIds({
    flowGuides: [
      {
        id: "g",
        steps: [
          step("basics", { label: "Basics", fields: ["subject"] }),
          step("listing", { label: "Listing", publish: true }),
          step("withdraw", { label: "Withdraw", role: "System", unpublish: true }),
          step("note", { label: "Unnamed-Form-2" }),
          step("retire", { label: "Unpublish old offer" }),
        ],
        edges: [
          { from: "basics", to: "listing", kind: "always" },
          { from: "listing", to: "withdraw", kind: "choice" },
          { from: "listing", to: "basics", kind: "choice", label: "Edit listing" },
          { from: "listing", to: "note", kind: "choice" },
        ],
      },
    ],
  });
  const field = { fieldId: "subject", label: "Subject" } as RunnerBox["fields"][number];
  const runnerBox = (id: string, label: string, fields: RunnerBox["fields"] = []): RunnerBox => ({ ...box(), id, label, fields, choiceOptions: [] });

  it.each<[string, RunnerBox, string]>([
    ["a form with fields a Publish choice leads back to", runnerBox("basics", "Basics", [field]), "ordinary"],
    ["a Publish step", runnerBox("listing", "Listing"), "publish"],
    ["an Unpublish step by its flag", runnerBox("withdraw", "Withdraw"), "unpublish"],
    ["an empty form a Publish choice leads to", runnerBox("note", "Unnamed-Form-2"), "unpublish"],
    ["an Unpublish step by its label", runnerBox("retire", "Unpublish old offer"), "unpublish"],
    ["a box labelled Unpublish", runnerBox("other", "Unpublish"), "unpublish"],
    ["a box labelled Unpublish that holds fields", runnerBox("other", "Unpublish", [field]), "ordinary"],
    ["an empty ordinary box", runnerBox("other", "Review"), "ordinary"],
  ])("%s is of kind %s", (_, b, kind) => {
    expect(boxKind(b, ids)).toBe(kind);
  });
});
