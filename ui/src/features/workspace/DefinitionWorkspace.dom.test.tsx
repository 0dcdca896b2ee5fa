import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeClient, type FakeClient } from "../../bridge/fake-client.ts";
import type { JsonObject } from "../../bridge/records.ts";
import { createAutoLayout, type AutoLayout } from "../../model/auto-layout.ts";
import { DefinitionWorkspace } from "./DefinitionWorkspace.tsx";
import { fetchCanvas } from "./canvas-slot.tsx";
import { preloadLibrary } from "./library-load.ts";

afterEach(cleanup);

type Lists = Record<"builtins" | "packs" | "locals" | "drafts" | "profiles", unknown[]>;
const emptyLists: Lists = { builtins: [], packs: [], locals: [], drafts: [], profiles: [] };

async function answerLibrary(fake: FakeClient, lists: Partial<Lists> = {}) {
  const all = { ...emptyLists, ...lists };
  await act(async () => {
    fake.answer("list_builtins", all.builtins);
    fake.answer("list_definition_packs", all.packs);
    fake.answer("list_local_packages", all.locals);
    fake.answer("list_drafts", all.drafts);
    fake.answer("list_field_profiles", all.profiles);
  });
}

async function workspace(lists: Partial<Lists> = {}) {
  const fake = fakeClient();
  render(<DefinitionWorkspace client={fake.client} />);
  await answerLibrary(fake, lists);
  await canvasFetched();
  return fake;
}

/** A canvas mounted a moment ago is drawn once the Library has been painted and the script's fetch has answered. */
async function canvasFetched() {
  for (let i = 0; i < 100 && document.querySelector(".canvas-host[aria-busy]"); i++) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 10));
      await fetchCanvas();
    });
  }
}

function thingType(id: string, formCount: number): JsonObject {
  const steps = Array.from({ length: formCount }, (_, i) => ({ op: "collect-fields", id: `f${i}`, label: `Form ${i}`, fields: [] }));
  return { id, label: id, fields: [], flowGuides: [{ id: "main", roles: [], steps, edges: [] }] };
}

const formChips = () => Array.from(document.querySelectorAll(".palette .btn-chip[title='Select this form']"));
const activeChips = () => Array.from(document.querySelectorAll(".palette .btn-chip.active")).map((c) => c.textContent);
const paletteChip = (name: string) => within(document.querySelector<HTMLElement>(".palette")!).getByRole("button", { name });
const statusLine = () => document.querySelector(".status-line")?.textContent ?? null;
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const press = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(window, { key, ...init });

async function openDraft(fake: FakeClient, draftId: string, document: JsonObject) {
  await act(async () => fake.answer("load_draft", { draftId, packageId: document.id, document, updatedAt: "1" }));
}

function libraryWithDraft(draftId: string, packageId: string) {
  return { drafts: [{ draftId, packageId, label: null, updatedAt: "5" }] };
}

describe("definition workspace", () => {
  it("starts with one selected automatic form, no field chips, and reports a failed library load as is", async () => {
    const fake = fakeClient();
    render(<DefinitionWorkspace client={fake.client} />);
    expect(activeChips()).toEqual(["Unnamed-Form-1"]);
    expect(formChips()).toHaveLength(1);
    expect(document.querySelectorAll(".palette .btn-chip")).toHaveLength(1);
    await act(async () => fake.fail("list_drafts", "drafts: invalid type: string `x`, expected a map"));
    expect(statusLine()).toBe("drafts: invalid type: string `x`, expected a map");
    await canvasFetched();
  });

  it("Delete removes the selected form only on the canvas, and Ctrl+Z brings it back selected", async () => {
    await workspace();
    click("Source");
    press("Delete");
    expect(formChips()).toHaveLength(1);
    click("Canvas");
    await canvasFetched();

    const input = document.body.appendChild(document.createElement("input"));
    fireEvent.keyDown(input, { key: "Delete" });
    expect(formChips()).toHaveLength(1);
    press("Delete", { shiftKey: true });
    press("Backspace");
    expect(formChips()).toHaveLength(1);

    press("Delete");
    expect(screen.getByText("No forms yet")).toBeTruthy();
    fireEvent.keyDown(input, { key: "z", ctrlKey: true });
    press("z", { ctrlKey: true, shiftKey: true });
    expect(formChips()).toHaveLength(0);
    press("Z", { metaKey: true });
    expect(activeChips()).toEqual(["Unnamed-Form-1"]);
    input.remove();
  });

  it("a save that answers after another document was opened does not give that document its draft id", async () => {
    const fake = await workspace(libraryWithDraft("d-other", "@a/other@1.0.0"));
    click("Save draft");
    expect(fake.next("save_draft").args).toMatchObject({ draftId: null, packageId: "@local/untitled@0.1.0" });

    fireEvent.click(screen.getByText("@a/other"));
    await openDraft(fake, "d-other", thingType("@a/other@1.0.0", 1));
    await act(async () => fake.answer("save_draft", { draftId: "d-new", packageId: "@local/untitled@0.1.0", document: {}, updatedAt: "9" }));
    expect(statusLine()).toBe("Saved draft d-new");
    await answerLibrary(fake, libraryWithDraft("d-other", "@a/other@1.0.0"));

    click("Save draft");
    expect(fake.next("save_draft").args).toMatchObject({ draftId: "d-other", packageId: "@a/other@1.0.0" });
  });

  it("a version bump renames the document it was made for, never a document opened since", async () => {
    const fake = await workspace(libraryWithDraft("d-other", "@a/other@1.0.0"));
    click("Save local");
    await act(async () => fake.answer("publish_local", publishResult("@local/untitled@0.1.1", "@local/untitled@0.1.0")));
    click("Save local");
    expect(fake.next("publish_local").args).toMatchObject({ document: { id: "@local/untitled@0.1.1" } });

    fireEvent.click(screen.getByText("@a/other"));
    await openDraft(fake, "d-other", thingType("@a/other@1.0.0", 1));
    await act(async () => fake.answer("publish_local", publishResult("@local/untitled@0.1.2", "@local/untitled@0.1.1")));
    expect(statusLine()).toContain("Version bumped @local/untitled@0.1.1 → @local/untitled@0.1.2");
    click("Validate");
    expect(fake.next("validate_document").args).toMatchObject({ document: { id: "@a/other@1.0.0" } });
  });

  it("only the newest open request opens its document", async () => {
    const fake = await workspace({ builtins: [pkg("@varirev/a@1.0.0"), pkg("@varirev/b@1.0.0")] });
    fireEvent.click(screen.getByText("@varirev/a"));
    fireEvent.click(screen.getByText("@varirev/b"));
    await act(async () => {
      fake.calls.find((c) => c.args.id === "@varirev/b@1.0.0")?.resolve(thingType("@varirev/b@1.0.0", 1));
    });
    await act(async () => {
      fake.calls.find((c) => c.args.id === "@varirev/a@1.0.0")?.resolve(thingType("@varirev/a@1.0.0", 2));
    });
    expect(statusLine()).toBe("Opened built-in @varirev/b@1.0.0");
    expect(formChips()).toHaveLength(1);
  });

  it("refuses a first save when the Library lists a draft of the same package under another id", async () => {
    const fake = await workspace(libraryWithDraft("d-old", "@local/untitled@0.1.0"));
    click("Save draft");
    expect(statusLine()).toBe("A draft of @local/untitled@0.1.0 already exists: open it from Drafts or change the Package id");
    expect(fake.count("save_draft")).toBe(0);
  });

  it("opening a field profile keeps the document and says why", async () => {
    const fake = await workspace({ builtins: [pkg("@varirev/money@1.0.0")] });
    fireEvent.click(screen.getByText("@varirev/money"));
    await act(async () => fake.answer("load_builtin", { id: "@varirev/money@1.0.0", shape: { kind: "decimal" } }));
    expect(statusLine()).toBe('"@varirev/money@1.0.0" is a field profile — open a Thing type to edit a FlowGuide canvas.');
    expect(activeChips()).toEqual(["Unnamed-Form-1"]);
  });

  it("export stops quietly when the picker is cancelled and reports the count otherwise", async () => {
    const fake = await workspace();
    click("Export for Orvane");
    const pick = fake.next("plugin:dialog|open");
    expect(pick.args.options).toEqual({ directory: true, multiple: false, title: "Export definitions for TARNIVO_DEFINITIONS_DIR" });
    await act(async () => pick.resolve(null));
    expect(statusLine()).toBeNull();
    click("Export for Orvane");
    await act(async () => fake.answer("plugin:dialog|open", ["/a", "/b"]));
    expect(fake.count("export_definitions_dir")).toBe(0);
    click("Export for Orvane");
    await act(async () => fake.answer("plugin:dialog|open", "/tmp/out"));
    expect(fake.next("export_definitions_dir").args).toEqual({ targetDir: "/tmp/out" });
    await act(async () => fake.answer("export_definitions_dir", 3));
    expect(statusLine()).toBe("Exported 3 package(s) to /tmp/out");
  });

  it("validate rewrites text kinds before sending and shows shape names as the user knows them", async () => {
    const fake = await workspace({ drafts: [{ draftId: "d", packageId: "@a/t@1.0.0", label: null, updatedAt: "1" }] });
    fireEvent.click(screen.getByText("@a/t"));
    await openDraft(fake, "d", { ...thingType("@a/t@1.0.0", 1), fields: [{ fieldId: "x", shape: { kind: "text" } }] });
    click("Validate");
    expect(fake.next("validate_document").args).toMatchObject({ document: { fields: [{ shape: { kind: "string" } }] } });
    await act(async () =>
      fake.answer("validate_document", { ok: false, errors: ["field 'x': expected `timestamp`"], guideIssues: [], contentHash: "0".repeat(64) }),
    );
    expect(statusLine()).toBe("Errors: field 'x': expected `Date`");
  });

  it("Source toggles back to the view it came from", async () => {
    await workspace();
    click("Test Runner");
    click("Source");
    expect(screen.getByRole("heading", { name: "Source" })).toBeTruthy();
    click("Source");
    expect(screen.getByRole("heading", { name: "Test Runner" })).toBeTruthy();
  });

  it("a field chip of a field no form can take creates the next automatic form and selects it", async () => {
    const fake = await workspace({ drafts: [{ draftId: "d", packageId: "@a/t@1.0.0", label: null, updatedAt: "1" }] });
    fireEvent.click(screen.getByText("@a/t"));
    const doc = thingType("@a/t@1.0.0", 1);
    (doc.flowGuides as JsonObject[])[0]!.steps = [{ op: "collect-fields", id: "sys", label: "Publish", role: "System", fields: [] }];
    doc.fields = [{ fieldId: "loose", label: "Loose" }];
    await openDraft(fake, "d", doc);
    expect(paletteChip("Loose").title).toBe("Add field to the selected form");
    fireEvent.click(paletteChip("Loose"));
    expect(formChips().map((c) => c.textContent)).toEqual(["Publish", "Unnamed-Form-1"]);
    expect(activeChips()).toEqual(["Unnamed-Form-1", "Loose"]);
    expect(paletteChip("Loose").title).toBe("Select this field");
  });
});

function pkg(id: string) {
  return { id, source: "built-in", contentHash: null, label: null };
}

function publishResult(id: string, bumpedFrom: string | null) {
  return { id, contentHash: "f".repeat(64), technicallyVerified: true, missingDeps: [], guideIssues: [], orvaneExportPath: null, bumpedFrom };
}

describe("definition workspace layout", () => {
  function memoryStorage() {
    const items = new Map<string, string>();
    return { items, getItem: (key: string) => items.get(key) ?? null, setItem: (key: string, value: string) => void items.set(key, value) };
  }

  it("writes positions for the untitled draft and applies cached ones when a draft is opened", async () => {
    const storage = memoryStorage();
    const fake = fakeClient();
    render(<DefinitionWorkspace client={fake.client} storage={storage} />);
    expect([...storage.items.keys()]).toEqual(["tarnivo-veldric.canvas-layout.v1:pkg:@local/untitled@0.1.0:main"]);
    await answerLibrary(fake, libraryWithDraft("d1", "@a/t@1.0.0"));
    storage.setItem("tarnivo-veldric.canvas-layout.v1:draft:d1:main", JSON.stringify({ steps: { f0: { x: 500, y: 40 } } }));
    fireEvent.click(screen.getByText("@a/t"));
    await openDraft(fake, "d1", thingType("@a/t@1.0.0", 1));
    click("Source");
    const shown = JSON.parse(document.querySelector(".source-view pre")?.textContent ?? "{}");
    expect(shown.flowGuides[0].layout.steps.f0).toEqual({ x: 500, y: 40 });
  });

  it("Auto layout moves the forms left to right and Ctrl+Z puts them back", async () => {
    const fake = await workspace(libraryWithDraft("d1", "@a/t@1.0.0"));
    fireEvent.click(screen.getByText("@a/t"));
    const doc = thingType("@a/t@1.0.0", 2);
    const guide = (doc.flowGuides as JsonObject[])[0]!;
    guide.edges = [{ from: "f0", to: "f1", kind: "always" }];
    guide.layout = { steps: { f0: { x: 900, y: 0 }, f1: { x: 0, y: 0 } }, fields: {} };
    await openDraft(fake, "d1", doc);
    await act(async () => click("Auto layout"));
    await waitForStatusText("Auto-laid out FormBoxes");
    click("Source");
    const positions = () => JSON.parse(document.querySelector(".source-view pre")?.textContent ?? "{}").flowGuides[0].layout.steps;
    expect(positions().f0.x).toBeLessThan(positions().f1.x);
    click("Source");
    press("z", { ctrlKey: true });
    click("Source");
    expect(positions()).toEqual({ f0: { x: 900, y: 0 }, f1: { x: 0, y: 0 } });
  });

  it("uses the lists the page asked for before it mounted, even answered before, and asks for them no more", async () => {
    const fake = fakeClient();
    const library = preloadLibrary(fake.client);
    const listCommands = ["list_builtins", "list_definition_packs", "list_local_packages", "list_drafts", "list_field_profiles"];
    expect(fake.calls.map((c) => c.command)).toEqual(listCommands);
    await answerLibrary(fake, libraryWithDraft("d1", "@a/t@1.0.0"));
    render(<DefinitionWorkspace client={fake.client} library={library} />);
    await act(async () => undefined);
    expect(screen.getByText("@a/t")).toBeTruthy();
    expect(listCommands.map((command) => fake.count(command))).toEqual([1, 1, 1, 1, 1]);
  });

  it("shows the text of a list that failed before the workspace mounted", async () => {
    const fake = fakeClient();
    const library = preloadLibrary(fake.client);
    await act(async () => fake.fail("list_builtins", "built-ins unreadable"));
    render(<DefinitionWorkspace client={fake.client} library={library} />);
    await act(async () => undefined);
    expect(statusLine()).toBe("built-ins unreadable");
  });

  it("stays busy while the layout engine loads and shows the text of a load that failed", async () => {
    let failLoad: (reason: unknown) => void = () => undefined;
    const autoLayout = createAutoLayout(() => new Promise((_, reject) => (failLoad = reject)));
    const fake = fakeClient();
    render(<DefinitionWorkspace client={fake.client} autoLayout={autoLayout} />);
    await answerLibrary(fake);
    const autoLayoutButton = screen.getByRole<HTMLButtonElement>("button", { name: "Auto layout" });
    await act(async () => click("Auto layout"));
    expect(autoLayoutButton.disabled).toBe(true);
    await act(async () => failLoad(new TypeError("Importing a module script failed.")));
    expect(statusLine()).toBe("Importing a module script failed.");
    expect(autoLayoutButton.disabled).toBe(false);
  });

  // The user goes on while the layout runs; the layout answers only afterwards.
  it.each([
    ["a form was deleted", async () => press("Delete"), ["f1"], "Opened draft d1"],
    ["Ctrl+Z took the layout back", async () => press("z", { ctrlKey: true }), ["f0", "f1"], "Opened draft d1"],
    ["another draft was opened", openSecondDraft, ["g0", "g1", "g2"], "Opened draft d2"],
  ])("a layout that answers after %s is dropped, and the document stays as the user left it", async (_, meanwhile, forms, status) => {
    const { autoLayout, answerLayout } = heldLayout();
    const fake = fakeClient();
    render(<DefinitionWorkspace client={fake.client} storage={memoryStorage()} autoLayout={autoLayout} />);
    await answerLibrary(fake, { drafts: [draftSummary("d1", "@a/t@1.0.0"), draftSummary("d2", "@a/u@1.0.0")] });
    fireEvent.click(screen.getByText("@a/t"));
    await openDraft(fake, "d1", placedForms("@a/t@1.0.0", "f", 2));
    await act(async () => click("Auto layout"));
    await meanwhile(fake);
    await answerLayout();
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Auto layout" }).disabled).toBe(false);
    expect(statusLine()).toBe(status);
    click("Source");
    const positions = JSON.parse(document.querySelector(".source-view pre")?.textContent ?? "{}").flowGuides[0].layout.steps;
    expect(positions).toEqual(Object.fromEntries(forms.map((id) => [id, { x: 300 * Number(id.slice(1)), y: 0 }])));
  });
});

function draftSummary(draftId: string, packageId: string) {
  return { draftId, packageId, label: null, updatedAt: "5" };
}

// Forms with ids `prefix`0, `prefix`1, …, placed in a row 300 apart.
function placedForms(id: string, prefix: string, count: number): JsonObject {
  const steps = Array.from({ length: count }, (_, i) => ({ op: "collect-fields", id: `${prefix}${i}`, label: `Form ${i}`, fields: [] }));
  const placed = Object.fromEntries(steps.map((step, i) => [step.id, { x: 300 * i, y: 0 }]));
  return { id, label: id, fields: [], flowGuides: [{ id: "main", roles: [], steps, edges: [], layout: { steps: placed, fields: {} } }] };
}

async function openSecondDraft(fake: FakeClient) {
  fireEvent.click(screen.getByText("@a/u"));
  await openDraft(fake, "d2", placedForms("@a/u@1.0.0", "g", 3));
}

// A layout engine that answers when told to, each layout moving every form far down.
function heldLayout() {
  const held: (() => void)[] = [];
  const autoLayout: AutoLayout = (graph) =>
    new Promise((resolve) => held.push(() => resolve({ ...graph, nodes: graph.nodes.map((n) => ({ ...n, y: n.y + 5000 })) })));
  return { autoLayout, answerLayout: () => act(async () => held.shift()?.()) };
}

// The first Auto layout loads the layout engine, which a busy machine can take seconds over.
async function waitForStatusText(text: string) {
  const until = Date.now() + 20_000;
  while (statusLine() !== text && Date.now() < until) {
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
  }
  expect(statusLine()).toBe(text);
}

