import { afterEach, describe, expect, test, vi } from "vitest";
import type { Node } from "@antv/x6";
import { incomingBadges, pathBadges, roleChips, findFieldCard, findForm, titleOf, dataOf } from "./cells.ts";
import { syncIncomingBadges, syncPathBadges } from "./badges.ts";
import { loadFlowGraph, refreshFieldCards } from "./load-graph.ts";
import { writeFormTitle } from "./cell-text.ts";
import { applyMonitorOverlay } from "./monitor-overlay.ts";
import type { FlowGraphNode, JsonObject } from "./model.ts";
import { syncRoleChips } from "./role-chips.ts";
import { applySelectionStyles } from "./selection.ts";
import { makeTestGraph } from "./test-graph.ts";

let env: ReturnType<typeof makeTestGraph> | undefined;
afterEach(() => {
  env?.dispose();
  env = undefined;
});

const step = (id: string, _column: number, extra: JsonObject = {}): JsonObject => ({ op: "collect-fields", id, label: id, fields: [], ...extra });
const node = (id: string, x: number, y = 80, extra: Partial<FlowGraphNode> = {}): FlowGraphNode => ({
  id,
  kind: "step",
  label: id,
  fieldIds: [],
  x,
  y,
  ...extra,
});

function drawn(steps: JsonObject[], edges: { from: string; to: string; kind: string }[], extraNodes: FlowGraphNode[] = []) {
  env = makeTestGraph();
  const graph = env.graph;
  const document: JsonObject = { id: "d", fields: [], flowGuides: [{ id: "main", steps, edges }] };
  loadFlowGraph(graph, {
    nodes: [...steps.map((s, i) => node(String(s.id), 80 + 360 * i, 80, { label: String(s.label) })), ...extraNodes],
    edges: edges.map((e) => ({ id: `e-${e.from}-${e.to}-${e.kind}`, ...e })),
  });
  syncPathBadges(graph, document, undefined, {});
  syncIncomingBadges(graph, document, undefined, {});
  syncRoleChips(graph, document, undefined, undefined);
  return { graph, document };
}

const badgeOf = (badges: Node[], formId: string) => badges.find((b) => dataOf(b).formId === formId);

describe("badges", () => {
  test.each([
    [[{ from: "A", to: "B", kind: "always" }], undefined],
    [[{ from: "A", to: "B", kind: "always" }, { from: "A", to: "C", kind: "choice" }], "1-2"],
    [[{ from: "A", to: "B", kind: "always" }, { from: "A", to: "C", kind: "always" }], "2-2"],
    [[{ from: "A", to: "B", kind: "always" }, { from: "A", to: "A", kind: "choice" }], undefined],
  ])("path badge of A for %j reads %s", (edges, text) => {
    const { graph } = drawn([step("A", 0), step("B", 1), step("C", 2)], edges);
    expect(badgeOf(pathBadges(graph), "A")?.attr("label/text")).toBe(text);
  });

  test("an incoming badge warns when Always arrivals exceed the cancel amount", () => {
    const edges = [
      { from: "A", to: "C", kind: "always" },
      { from: "B", to: "C", kind: "always" },
    ];
    let { graph } = drawn([step("A", 0), step("B", 1), step("C", 2)], edges);
    let badge = badgeOf(incomingBadges(graph), "C")!;
    expect([badge.attr("label/text"), badge.attr("body/fill")]).toEqual(["2-2", "#fffdfa"]);
    env!.dispose();
    ({ graph } = drawn([step("A", 0), step("B", 1), step("C", 2, { cancelAmount: 1 })], edges));
    badge = badgeOf(incomingBadges(graph), "C")!;
    expect([badge.attr("label/text"), badge.attr("body/fill"), badge.attr("body/stroke"), dataOf(badge).warn]).toEqual([
      "1-1",
      "#fef6e8",
      "#a65c1a",
      true,
    ]);
  });

  test("removing one of two outgoing edges removes the path badge", () => {
    const { graph } = drawn([step("A", 0), step("B", 1), step("C", 2)], [
      { from: "A", to: "B", kind: "always" },
      { from: "A", to: "C", kind: "always" },
    ]);
    const fewer: JsonObject = { flowGuides: [{ id: "main", steps: [step("A", 0), step("B", 1), step("C", 2)], edges: [{ from: "A", to: "B", kind: "always" }] }] };
    syncPathBadges(graph, fewer, undefined, {});
    expect(pathBadges(graph)).toHaveLength(0);
  });
});

describe("selection highlight", () => {
  test("a selected field highlights card and form; a selected badge takes the form's highlight", () => {
    const fieldRow: FlowGraphNode = { id: "field:f", kind: "field", label: "f", required: false, parentId: "A", x: 12, y: 36 };
    const { graph } = drawn(
      [step("A", 0, { fields: ["f"] }), step("B", 1), step("C", 2)],
      [
        { from: "A", to: "B", kind: "always" },
        { from: "A", to: "C", kind: "always" },
      ],
      [fieldRow],
    );
    applySelectionStyles(graph, "A", "f");
    expect(findFieldCard(graph, "f")!.attr("body")).toMatchObject({ stroke: "#b8326e", strokeDasharray: "6 4" });
    expect(findForm(graph, "A")!.attr("body/stroke")).toBe("#b8326e");
    applySelectionStyles(graph, "A", undefined, "A");
    expect(findForm(graph, "A")!.attr("body/stroke")).toBe("#8a6a5a");
    expect(badgeOf(pathBadges(graph), "A")!.attr("body/stroke")).toBe("#b8326e");
  });

  test("a form titled Publish takes the Publish look without the flag", () => {
    const { graph } = drawn([step("P", 0, { label: "Publish listing" }), step("U", 1, { label: "Unpublish" })], []);
    expect(findForm(graph, "P")!.attr("body/fill")).toBe("#efece6");
    expect(findForm(graph, "U")!.attr("body/fill")).toBe("#efece6");
  });
});

describe("looks that follow a change on the canvas", () => {
  // The looks and lookups are kept between passes; each case changes a cell after its first pass.
  test("a form retitled Publish takes the Publish look at the next pass", () => {
    const { graph } = drawn([step("A", 0)], []);
    applySelectionStyles(graph, null, null);
    expect(findForm(graph, "A")!.attr("body/fill")).not.toBe("#efece6");
    writeFormTitle(graph, findForm(graph, "A")!, "Publish listing");
    applySelectionStyles(graph, null, null);
    expect(findForm(graph, "A")!.attr("body/fill")).toBe("#efece6");
  });

  test("a form given another id is found under it and no longer under the old one", () => {
    const { graph } = drawn([step("A", 0), step("B", 1)], []);
    const form = findForm(graph, "A")!;
    form.setData({ ...dataOf(form), logicalId: "Z" }, { overwrite: true });
    expect(findForm(graph, "Z")).toBe(form);
    expect(findForm(graph, "A")).toBeUndefined();
    expect(findForm(graph, "B")).toBeDefined();
  });

  test("a form flagged publish takes the Publish look at the next pass with the same selection", () => {
    const { graph } = drawn([step("A", 0)], []);
    applySelectionStyles(graph, null, null);
    const form = findForm(graph, "A")!;
    form.setData({ ...dataOf(form), publish: true }, { overwrite: true });
    applySelectionStyles(graph, null, null);
    expect(form.attr("body/fill")).toBe("#efece6");
  });
});

describe("role chips", () => {
  test("every form gets one chip with its role's initials; System reads SYS", () => {
    const { graph } = drawn([step("A", 0, { role: "Case Worker" }), step("B", 1, { role: "System" }), step("C", 2)], []);
    const texts = roleChips(graph).map((c) => [dataOf(c).formId, c.attr("label/text")]);
    expect(texts).toEqual([
      ["A", "CW"],
      ["B", "SYS"],
      ["C", "St"],
    ]);
  });
});

describe("monitor overlay", () => {
  test("colours and title lines follow the counts and never stack", () => {
    const { graph } = drawn([step("A", 0), step("B", 1), step("C", 2, { label: "Publish" }), step("D", 3)], []);
    const stats = [
      { formBoxId: "A", countByStatus: { active: 2, completed: 5 } },
      { formBoxId: "B", countByStatus: { active: 0, stuck: 0 } },
      { formBoxId: "D", countByStatus: { paused: 3 } },
    ];
    applyMonitorOverlay(graph, stats);
    applyMonitorOverlay(graph, stats);
    const look = (id: string) => {
      const f = findForm(graph, id)!;
      return [f.attr("body/fill"), f.attr("body/stroke"), f.attr("body/strokeWidth"), f.attr("label/text")];
    };
    expect(look("A")).toEqual(["#d8edd8", "#15803d", 2, "A\nactive:2 · completed:5"]);
    expect(look("B")).toEqual(["#f7f1e8", "#8a6a5a", 2, "B\nactive:0 · stuck:0"]);
    expect(look("C")).toEqual(["#f7f1e8", "#8a6a5a", 1.5, "Publish"]);
    expect(look("D")).toEqual(["#f7f1e8", "#8a6a5a", 2, "D\npaused:3"]);
  });

  test("the same counts again set no look, and a form restyled meanwhile takes its overlay again", () => {
    const { graph } = drawn([step("A", 0), step("B", 1)], []);
    const stats = [{ formBoxId: "A", countByStatus: { stuck: 1 } }];
    applyMonitorOverlay(graph, stats);
    // Setting a look X6 already holds fires no change, but costs a deep copy and comparison.
    const [a, b] = [findForm(graph, "A")!, findForm(graph, "B")!];
    const set = [vi.spyOn(a, "attr"), vi.spyOn(b, "attr")];
    const setOn = () => set.map((spy) => spy.mock.calls.filter((call) => typeof call[0] === "object").length);
    applyMonitorOverlay(graph, stats.map((s) => ({ ...s })));
    expect(setOn()).toEqual([0, 0]);
    applySelectionStyles(graph, "A", undefined);
    applySelectionStyles(graph, null, undefined);
    applyMonitorOverlay(graph, stats);
    expect(setOn()).toEqual([1, 0]);
    expect([a.attr("body/fill"), a.attr("body/stroke"), a.attr("label/text")]).toEqual(["#f3d6d0", "#b42318", "A\nstuck:1"]);
  });
});

describe("field card refresh", () => {
  test("a new label, a required rule and a missing profile show on the card", () => {
    const fieldRow: FlowGraphNode = { id: "field:f", kind: "field", label: "old", required: false, parentId: "A", x: 12, y: 36 };
    const { graph } = drawn([step("A", 0, { fields: ["f"] })], [], [fieldRow]);
    const document: JsonObject = { fields: [{ fieldId: "f", label: "Amount", uses: "money", rules: [{ rule: "required" }] }] };
    refreshFieldCards(graph, document, [{ id: "other", label: "Other" }]);
    const card = findFieldCard(graph, "f")!;
    expect([titleOf(card), card.attr("typeLabel/text"), card.attr("body/strokeDasharray"), dataOf(card).required]).toEqual([
      "Amount",
      "money",
      "none",
      true,
    ]);
  });
});
