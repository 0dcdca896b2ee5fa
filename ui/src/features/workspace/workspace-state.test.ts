import { describe, expect, it } from "vitest";
import type { JsonObject } from "../../model/json.ts";
import { changeOf } from "../../model/commands.ts";
import { answer, firstGuideForms, formHolding, heldFieldIds, initialState, workspaceReducer, type WorkspaceState } from "./workspace-state.ts";

function manyForms(count: number): JsonObject {
  const steps = Array.from({ length: count }, (_, i) => ({ op: "collect-fields", id: `f${i}`, label: `Form ${i}`, fields: [] }));
  return { id: "@a/many@1.0.0", fields: [], flowGuides: [{ id: "main", roles: [], steps, edges: [] }] };
}

const formIds = (state: WorkspaceState) => firstGuideForms(state.document).map((f) => f.id);

describe("workspace undo", () => {
  it("keeps 50 snapshots: 51 deletions and 51 undos end after the first deletion", () => {
    let state = initialState(manyForms(52), "f0");
    for (let i = 0; i < 51; i += 1) {
      state = workspaceReducer(state, { type: "selectionChanged", change: { slot: "form", value: `f${i}` } });
      state = workspaceReducer(state, { type: "deleteKey" });
    }
    expect(formIds(state)).toEqual(["f51"]);
    for (let i = 0; i < 51; i += 1) state = workspaceReducer(state, { type: "undo" });
    expect(formIds(state)).toHaveLength(51);
    expect(formIds(state)).not.toContain("f0");
    expect(state.selection.form).toBe("f1");
  });
});

describe("the Library's lists", () => {
  it("keep the very list of field profiles while a new answer says the same, and take a new one that differs", () => {
    const lists = (label: string) => ({ builtins: [], packs: [], locals: [], drafts: [], profiles: [{ id: "@a/money@1.0.0", source: "built-in", contentHash: null, label }] });
    const first = workspaceReducer(initialState(manyForms(1), "f0"), { type: "listsLoaded", lists: lists("Money") });
    const again = workspaceReducer(first, { type: "listsLoaded", lists: lists("Money") });
    expect(again.lists.profiles).toBe(first.lists.profiles);
    const renamed = lists("Cash");
    expect(workspaceReducer(again, { type: "listsLoaded", lists: renamed }).lists.profiles).toBe(renamed.profiles);
  });
});

describe("forms holding fields", () => {
  // Per guide the first step listing a field decides; one without an id holds it for no form.
  const document: JsonObject = {
    flowGuides: [
      {
        id: "g1",
        steps: [
          { op: "collect-fields", fields: ["a"] },
          { op: "collect-fields", id: "s2", fields: ["a", "b"] },
          { op: "decide-next-step", id: "s3", fields: ["c"] },
        ],
      },
      { id: "g2", steps: [{ op: "collect-fields", id: "t1", fields: ["a", "d", 7] }] },
    ],
  };

  it.each([
    ["a", "t1"],
    ["b", "s2"],
    ["c", null],
    ["d", "t1"],
    ["e", null],
  ])("field %s is held by %s, and the set of held fields agrees", (fieldId, form) => {
    expect(formHolding(document, fieldId)).toBe(form);
    expect(heldFieldIds(document).has(fieldId)).toBe(form !== null);
  });
});

describe("one gesture, one action", () => {
  const sourceView = (state: WorkspaceState): WorkspaceState => workspaceReducer(state, { type: "mainViewChosen", view: "source" });

  it("adding a field in a form selects the form and the field, asks for its label editor and shows the canvas", () => {
    const state = workspaceReducer(sourceView(initialState(manyForms(2), "f0")), { type: "fieldAdded", formId: "f1" });
    const fieldId = state.selection.field!;
    expect(state.selection).toEqual({ form: "f1", field: fieldId, outBadge: null, inBadge: null, role: null });
    expect([state.pendingLabelField, state.mainView]).toEqual([fieldId, "canvas"]);
    expect(firstGuideForms(state.document)[1]!.fields).toEqual([fieldId]);
  });

  it("the palette's form chip selects the form alone, brings it into view and shows the canvas", () => {
    let state = workspaceReducer(initialState(manyForms(2), "f0"), { type: "selectionChanged", change: { slot: "role", value: "Starter" } });
    state = workspaceReducer(sourceView(state), { type: "paletteFormSelected", formId: "f1" });
    expect(state.selection).toEqual({ form: "f1", field: null, outBadge: null, inBadge: null, role: null });
    expect([state.formFocusKey, state.mainView]).toEqual([1, "canvas"]);
  });

  it("an answer started before another document was opened shows its status and changes nothing else", () => {
    const started = initialState(manyForms(1), "f0");
    const opened = workspaceReducer(started, { type: "opened", document: manyForms(2), draftId: null, formId: "f0", status: "New draft" });
    const late = workspaceReducer(opened, answer(started.generation, "Saved draft d1", () => ({ draftId: "d1" })));
    expect([late.status, late.draftId, late.document]).toEqual(["Saved draft d1", null, opened.document]);
    const current = workspaceReducer(opened, answer(opened.generation, "Saved draft d2", () => ({ draftId: "d2" })));
    expect(current.draftId).toBe("d2");
  });
});

describe("a layout that answers late", () => {
  const laidOut = manyForms(3);
  const start = (state: WorkspaceState) => {
    const snapshot = { document: state.document, form: state.selection.form, field: state.selection.field };
    return { started: workspaceReducer(state, { type: "autoLayoutStarted", snapshot }), snapshot };
  };

  it("applies to the copy the canvas handed back for its document", () => {
    const { started, snapshot } = start(initialState(manyForms(2), "f0"));
    const normalized = { ...snapshot.document };
    const handedBack = workspaceReducer(started, { type: "edit", command: changeOf("canvas", () => ({ ...normalized })) });
    const done = workspaceReducer(handedBack, { type: "autoLayoutDone", snapshot, normalized, laidOut });
    expect([done.document, done.canvasEpoch, done.status, done.undo]).toEqual([laidOut, started.canvasEpoch + 1, "Auto-laid out FormBoxes", [snapshot]]);
  });

  it("is dropped with its undo snapshot once the document changed, and leaves the other snapshots", () => {
    const deleted = workspaceReducer(initialState(manyForms(3), "f0"), { type: "deleteKey" });
    const { started, snapshot } = start(deleted);
    const edited = workspaceReducer(started, { type: "edit", command: changeOf("canvas", () => manyForms(4)) });
    const done = workspaceReducer(edited, { type: "autoLayoutDone", snapshot, normalized: snapshot.document, laidOut });
    expect([done.document, done.undo, done.canvasEpoch, done.status]).toEqual([edited.document, deleted.undo, edited.canvasEpoch, null]);
  });
});

describe("undo", () => {
  it("draws the guide before an Auto layout on a new canvas, as the layout was drawn; before a Delete or an unanswered layout, on the same one", () => {
    const opened = initialState(manyForms(3), "f0");
    const snapshot = { document: opened.document, form: "f0", field: null, anew: true };
    const started = workspaceReducer(opened, { type: "autoLayoutStarted", snapshot });
    const unanswered = workspaceReducer(started, { type: "undo" });
    expect([unanswered.document, unanswered.canvasEpoch]).toEqual([opened.document, opened.canvasEpoch]);
    const laidOut = workspaceReducer(started, { type: "autoLayoutDone", snapshot, normalized: opened.document, laidOut: manyForms(4) });
    const undone = workspaceReducer(laidOut, { type: "undo" });
    expect([undone.document, undone.canvasEpoch, undone.selection.form]).toEqual([opened.document, laidOut.canvasEpoch + 1, "f0"]);
    const deleted = workspaceReducer(opened, { type: "deleteKey" });
    const restored = workspaceReducer(deleted, { type: "undo" });
    expect([restored.document, restored.canvasEpoch]).toEqual([opened.document, opened.canvasEpoch]);
  });
});

describe("the Delete key", () => {
  it("writes what the canvas reads back: a form left with one path loses its bounds", () => {
    const steps = ["a", "b", "c"].map((id) => ({ op: "collect-fields", id, label: id.toUpperCase(), fields: [], role: "Starter" }));
    steps[0] = { ...steps[0]!, chooseMin: 1, chooseMax: 2 } as (typeof steps)[number];
    const edges = [
      { from: "a", to: "b", kind: "choice" },
      { from: "a", to: "c", kind: "choice" },
    ];
    const document: JsonObject = { id: "@a/d@1.0.0", fields: [], flowGuides: [{ id: "main", roles: ["Starter"], steps, edges }] };
    const state = workspaceReducer(initialState(document, "c"), { type: "deleteKey" });
    const guide = (state.document.flowGuides as JsonObject[])[0]!;
    expect((guide.steps as JsonObject[]).map((s) => [s.id, s.chooseMin, s.chooseMax])).toEqual([
      ["a", undefined, undefined],
      ["b", undefined, undefined],
    ]);
    // The canvas is told what the removal changed, so it need not read both documents to find out.
    expect(state.edit).toEqual({ before: document, guideId: "main", outcome: expect.objectContaining({ document: state.document, changed: { forms: ["c", "a"], fields: [] } }) });
    const opened = workspaceReducer(state, { type: "opened", document, draftId: null, formId: "a", status: "Opened" });
    expect(opened.edit).toBeUndefined();
  });
});
