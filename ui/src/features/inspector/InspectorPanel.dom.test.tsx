import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeClient } from "../../bridge/fake-client.ts";
import type { PackageSummary } from "../../bridge/records.ts";
import type { JsonObject } from "../../model/json.ts";
import { execute } from "../../model/commands.ts";
import { InspectorPanel } from "./InspectorPanel.tsx";

afterEach(cleanup);

interface Selection {
  form?: string | null;
  field?: string | null;
  outBadge?: string | null;
}

function Harness({ initial, selection, profiles, log }: { initial: JsonObject; selection: Selection; profiles: PackageSummary[]; log: JsonObject[] }) {
  const [document, setDocument] = useState(initial);
  const [field, setField] = useState<string | null>(selection.field ?? null);
  return (
    <InspectorPanel
      client={fakeClient().client}
      document={document}
      guideId="main"
      onEdit={(command) => {
        // As the workspace runs every edit: through the one door.
        const next = execute(document, command, "main").document;
        if (next === document) return;
        log.push(next);
        setDocument(next);
      }}
      onAddField={() => undefined}
      onAddPublishForm={() => undefined}
      onAddUnpublishForm={() => undefined}
      profiles={profiles}
      selectedFormId={selection.form ?? null}
      selectedFieldId={field}
      selectedOutgoingBadgeFormId={selection.outBadge ?? null}
      selectedIncomingBadgeFormId={null}
      selectedRole={null}
      onSelectedFieldChange={setField}
      onSelectForm={() => undefined}
    />
  );
}

function inspect(document: JsonObject, selection: Selection = {}, profiles: PackageSummary[] = []) {
  const log: JsonObject[] = [];
  render(<Harness initial={document} selection={selection} profiles={profiles} log={log} />);
  const last = () => log[log.length - 1];
  const step = (i = 0) => ((last()?.flowGuides as JsonObject[])[0]!.steps as JsonObject[])[i]!;
  return { log, last, step };
}

function thing(extra: JsonObject = {}, steps: JsonObject[] = [], edges: JsonObject[] = []): JsonObject {
  return { id: "@a/t@1.0.0", label: "T", fields: [], flowGuides: [{ id: "main", roles: ["Starter", "Clerk"], steps, edges }], ...extra };
}

const ordinary = (extra: JsonObject = {}) => ({ op: "collect-fields", id: "a", label: "Review", role: "Clerk", fields: ["amount"], ...extra });
const amountField = { fieldId: "amount", label: "Amount", uses: "@varirev/decimal@1.0.0" };
const profile = (id: string, source: string, label: string | null = null): PackageSummary => ({ id, source, contentHash: null, label });

// Chooses an entry as a person does: the select is reached (focused) first, then changed.
function choose(select: HTMLElement, value: string) {
  fireEvent.focus(select);
  fireEvent.change(select, { target: { value } });
}

describe("inspector definition view", () => {
  it("edits label and id as typed and keeps the stock and process capabilities apart", () => {
    const { last } = inspect(thing({ capabilities: [{ capability: "collection-unit" }] }));
    fireEvent.change(screen.getByLabelText("Label"), { target: { value: "" } });
    expect(last()).not.toHaveProperty("label");
    fireEvent.change(screen.getByLabelText("Package id"), { target: { value: "" } });
    expect(last()?.id).toBe("");

    fireEvent.click(screen.getByLabelText("Is a Process"));
    fireEvent.click(screen.getByLabelText("Appears on Stock"));
    expect(last()?.capabilities).toEqual([{ capability: "collection-unit" }, { capability: "collection-stock" }]);
  });

  it("locks Appears on Stock while the definition has a stock field", () => {
    inspect(thing({ fields: [{ fieldId: "out", uses: "@varirev/stock-decrease@0.2.0" }] }));
    expect((screen.getByLabelText("Appears on Stock") as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText(/Disabled because this definition already has Stock decrease \/ increase fields\./)).toBeTruthy();
  });
});

describe("inspector stock changes", () => {
  it("pairs one stock going out with one coming in, and then reads balanced", () => {
    const fields = [
      { fieldId: "used", label: "Flour used", uses: "@varirev/stock-decrease@0.2.0" },
      { fieldId: "made", label: "Pies made", uses: "@varirev/stock-increase@0.2.0" },
    ];
    const { last } = inspect(thing({ capabilities: [{ capability: "process" }], fields }, [ordinary({ fields: ["used", "made"] })]));
    expect(screen.getByText(/^Stands alone/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Balance these with each other" }));
    const rules = (last()?.fields as JsonObject[]).map((f) => f.rules);
    expect(rules).toEqual([
      [{ rule: "balances-with", field: "made", level: "invariant" }],
      [{ rule: "balances-with", field: "used", level: "invariant" }],
    ]);
    expect(screen.getByText("Balances — Flour used ↔ Pies made. Continues hold still-needed stock as claimed until each side is filled.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Balance these with each other" })).toBeNull();
  });
});

describe("inspector app appearance", () => {
  it("moves shown rows around an id whose field is gone, and previews that id bare", () => {
    const fields: JsonObject[] = [{ fieldId: "a", label: "Alpha" }, { fieldId: "b", label: "Beta" }, { fieldId: "c" }];
    const { last } = inspect(thing({ fields, appearance: { title: ["a", "gone", "b"] } }));
    expect(screen.getByText("Preview: Alpha · gone · Beta")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Move Beta up" }));
    expect(last()?.appearance).toEqual({ title: ["b", "gone", "a"] });
    choose(screen.getByLabelText("Add title field"), "c");
    expect(last()?.appearance).toEqual({ title: ["b", "gone", "a", "c"] });
    fireEvent.click(screen.getByRole("button", { name: "Remove Alpha from title" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove Beta from title" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove c from title" }));
    expect(last()?.appearance).toEqual({ title: ["gone"] });
  });
});

describe("inspector path views", () => {
  const edges = [
    { from: "a", to: "b", kind: "choice" },
    { from: "a", to: "c", kind: "choice" },
    { from: "a", to: "d", kind: "always" },
  ];
  const steps = ["a", "b", "c", "d"].map((id) => ({ op: "collect-fields", id, fields: [] }));

  it("clamps typed bounds and ignores numbers that are not whole", () => {
    const { log, step } = inspect(thing({}, steps, edges), { outBadge: "a" });
    expect(screen.getByText("Form · 3 edges · 1 Always")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Choose max"), { target: { value: "1.5" } });
    expect(log).toHaveLength(0);
    fireEvent.change(screen.getByLabelText("Choose min"), { target: { value: "" } });
    expect(step()).toMatchObject({ chooseMin: 1, chooseMax: 3 });
    fireEvent.change(screen.getByLabelText("Choose max"), { target: { value: "9" } });
    expect(step()).toMatchObject({ chooseMax: 3 });
  });
});

describe("inspector form view", () => {
  it("writes a role only when the input is left, and reverts System on an ordinary form", () => {
    const { log, step } = inspect(thing({ fields: [amountField] }, [ordinary()]), { form: "a" });
    const role = screen.getByLabelText("Role") as HTMLInputElement;
    fireEvent.change(role, { target: { value: "System" } });
    expect(log).toHaveLength(0);
    fireEvent.blur(role);
    expect(log).toHaveLength(0);
    expect(role.value).toBe("Clerk");
    fireEvent.change(role, { target: { value: " Sales " } });
    fireEvent.blur(role);
    expect(step().role).toBe("Sales");
  });

  it("clearing the name removes the label and titles the form by its kind", () => {
    const { step } = inspect(thing({}, [ordinary({ label: "Publish listing", publish: true, role: "System" })]), { form: "a" });
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "" } });
    expect(step()).not.toHaveProperty("label");
    expect(screen.getByRole("heading", { name: "Publish" })).toBeTruthy();
  });

  it("adds a one-way trigger of the document itself", () => {
    const { step } = inspect(thing({ id: "@local/untitled@0.1.0", fields: [amountField] }, [ordinary()]), { form: "a" });
    fireEvent.click(screen.getByRole("button", { name: "Add trigger" }));
    expect(step().triggers).toEqual([{ definitionId: "@local/untitled@0.1.0", mode: "oneWay" }]);
  });

  it("enables Add show only with a field and a process, and resets the picker after adding", () => {
    const other = { fieldId: "note", label: "Note" };
    const { step } = inspect(thing({ fields: [amountField, other] }, [ordinary()]), { form: "a" });
    const add = () => screen.getByRole("button", { name: "Add show" }) as HTMLButtonElement;
    expect(add().disabled).toBe(true);
    const [showProcess] = screen.getAllByLabelText("Process");
    fireEvent.change(showProcess!, { target: { value: "__custom_published__" } });
    const [showField] = screen.getAllByLabelText("Field");
    choose(showField!, "note");
    expect(add().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Definition id"), { target: { value: "@x/y@1.0.0" } });
    expect(add().disabled).toBe(false);
    fireEvent.click(add());
    expect(step().show).toEqual([{ process: "@x/y@1.0.0", flow: "*", field: "note", freshness: "copied" }]);
    expect(add().disabled).toBe(true);
  });
});

describe("inspector lists of fields and forms", () => {
  const captions = (select: HTMLSelectElement) => Array.from(select.options).map((o) => o.textContent);

  it("hold only the shown entry until reached, then every entry in order", () => {
    const fields: JsonObject[] = [amountField, { fieldId: "note", label: " Note " }, { fieldId: "size" }];
    inspect(thing({ fields }, [ordinary({ fields: ["amount", "note"] }), ordinary({ id: "b", label: "Check" })]), { form: "a" });
    const target = screen.getByLabelText("Target field") as HTMLSelectElement;
    expect([target.value, captions(target)]).toEqual(["amount", ["Amount"]]);
    choose(target, "note");
    expect([target.value, captions(target)]).toEqual(["note", ["Amount", "Note"]]);

    const [field] = screen.getAllByLabelText("Field") as HTMLSelectElement[];
    expect(captions(field!)).toEqual(["Choose field…"]);
    choose(field!, "size");
    expect([field!.value, captions(field!)]).toEqual(["size", ["Choose field…", "Amount", "Note", "size"]]);
    const [flow] = screen.getAllByLabelText("Flow") as HTMLSelectElement[];
    choose(flow!, "b");
    expect([flow!.value, captions(flow!)]).toEqual(["b", ["Any / field bag", "Review", "Check"]]);
  });
});

describe("inspector scroll", () => {
  it("starts another view at its top and keeps the place while editing within one", () => {
    const document = thing({ fields: [amountField] }, [ordinary(), ordinary({ id: "b", label: "Check" })]);
    const view = (selection: Selection) => <Harness initial={document} selection={selection} profiles={[]} log={[]} />;
    const { rerender, container } = render(view({ form: "a" }));
    const panel = container.querySelector<HTMLElement>(".inspector")!;
    // As a browser does, the scroll is told by an event.
    const scrolledDown = () => {
      panel.scrollTop = 240;
      fireEvent.scroll(panel);
      return panel.scrollTop;
    };
    expect(scrolledDown()).toBe(240);
    fireEvent.change(screen.getByDisplayValue("Review"), { target: { value: "Review 2" } });
    expect(panel.scrollTop).toBe(240);
    for (const next of [{ form: "b" }, { form: "b", outBadge: "b" }, {}]) {
      scrolledDown();
      rerender(view(next));
      expect(panel.scrollTop).toBe(0);
    }
  });
});

describe("field cards", () => {
  it("scrolls the selected field card into view", () => {
    const scrolled: [Element, unknown][] = [];
    const original = HTMLElement.prototype.scrollIntoView;
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement, options?: unknown) {
      scrolled.push([this, options]);
    };
    try {
      inspect(thing({ fields: [amountField] }, [ordinary()]), { form: "a", field: "amount" });
    } finally {
      HTMLElement.prototype.scrollIntoView = original;
    }
    expect(scrolled.map(([element, options]) => [element.getAttribute("data-selected"), options])).toEqual([["true", { block: "nearest", behavior: "smooth" }]]);
  });

  it("toggles requiredness through the rule and the flag", () => {
    const field = { fieldId: "amount", label: "Amount", uses: "@varirev/decimal@1.0.0", rules: [{ rule: "required" }] };
    const { last } = inspect(thing({ fields: [field] }, [ordinary()]), { form: "a" });
    expect(screen.getByRole("button", { name: "Required" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Optional" }));
    expect((last()?.fields as JsonObject[])[0]).toEqual({ fieldId: "amount", label: "Amount", uses: "@varirev/decimal@1.0.0" });
    fireEvent.click(screen.getByRole("button", { name: "Required" }));
    expect((last()?.fields as JsonObject[])[0]).toMatchObject({ required: true });
  });

  it("offers a type for an inline shape, and choosing one replaces the shape", () => {
    const field = { fieldId: "amount", label: "Amount", shape: { kind: "decimal" } };
    const profiles = [profile("@varirev/decimal@1.0.0", "built-in", "Decimal"), profile("@varirev/decimal@1.1.0", "built-in", "Decimal 1.1")];
    const { last } = inspect(thing({ fields: [field] }, [ordinary()]), { form: "a" }, profiles);
    const type = screen.getByLabelText("Type") as HTMLSelectElement;
    expect(type.selectedOptions[0]?.textContent).toBe("Select a type…");
    expect(Array.from(type.options).map((o) => o.textContent)).toEqual(["Select a type…", "Decimal 1.1", "Enter package reference…"]);
    fireEvent.change(type, { target: { value: "@varirev/decimal@1.1.0" } });
    expect((last()?.fields as JsonObject[])[0]).toEqual({ fieldId: "amount", label: "Amount", uses: "@varirev/decimal@1.1.0" });
  });

  it("shows a reference the library lacks as a package reference, with the reference listed first", () => {
    const field = { fieldId: "amount", uses: "@acme/money@2.0.0" };
    inspect(thing({ fields: [field] }, [ordinary()]), { form: "a" }, [profile("@varirev/decimal@1.0.0", "built-in")]);
    const type = screen.getByLabelText("Type") as HTMLSelectElement;
    expect(type.value).toBe("__custom_published__");
    expect(type.options[0]?.value).toBe("@acme/money@2.0.0");
    expect((screen.getByLabelText("Package reference") as HTMLInputElement).value).toBe("@acme/money@2.0.0");
  });

  it("renames a field when the technical id is left, not at every keystroke", () => {
    const doc = thing({ fields: [amountField, { fieldId: "total" }] }, [ordinary({ fields: ["amount", "total"] })]);
    const { log, last } = inspect(doc, { form: "a" });
    fireEvent.click(screen.getByRole("button", { name: "Show technical ids" }));
    const [technical] = screen.getAllByLabelText("Technical id");
    fireEvent.change(technical!, { target: { value: "t" } });
    fireEvent.change(technical!, { target: { value: "total" } });
    fireEvent.change(technical!, { target: { value: "price" } });
    expect(log).toHaveLength(0);
    fireEvent.blur(technical!);
    expect((last()?.fields as JsonObject[]).map((f) => f.fieldId)).toEqual(["price", "total"]);
  });
});
