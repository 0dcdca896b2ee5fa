import { afterEach, describe, expect, test } from "vitest";
import type { Cell, Graph } from "@antv/x6";
import { syncIncomingBadges, syncPathBadges } from "./badges.ts";
import { addDecorations } from "./decoration-sync.ts";
import { growFlowGraph, patchFlowGraph, settleGrownFlowGraph, showFlowGraph } from "./cell-patch.ts";
import { childFieldCards, dataOf, formNodes, MODEL_KINDS } from "./cells.ts";
import { cellIndex, forgetCellIndex } from "./cell-index.ts";
import { stripPrefix } from "./cell-ids.ts";
import { changeFormRole, execute } from "../model/commands.ts";
import { drawnChanges } from "../model/drawn-changes.ts";
import { flowGraphOfForms, wholeModel, type KnownPlaces } from "./command-cells.ts";
import { formsAround } from "./edit-scope.ts";
import { commitFormTitle } from "../model/labels.ts";
import { exportFlowGraph } from "./export-graph.ts";
import { loadFlowGraph, refreshFieldCards, refreshFormTitles } from "./load-graph.ts";
import { documentToFlowGraph, flowGraphToDocument, normalizeFlowGuides, type JsonObject } from "./model.ts";
import { syncRoleChips } from "./role-chips.ts";
import { restoreSelection } from "./selection.ts";
import { makeTestGraph } from "./test-graph.ts";
import { addPublishStep, deleteField, deleteForm, replaceField, setEdgeKind } from "../model/document-ops.ts";
import { addShowRef, moveFormRow } from "../model/known-values.ts";
import { generatedDocument, gridGuide, seededRandom } from "../testing/generated-guides.ts";
import { fieldById } from "../model/fields.ts";
import { formsBox, ONE_STEP_FORMS, showingOrder, StepParts } from "./loading-steps.ts";
import { centreOnCells } from "./view-motion.ts";
import { sortByZOrderCheaply } from "./z-order.ts";

const graphs: ReturnType<typeof makeTestGraph>[] = [];
afterEach(() => {
  for (const g of graphs.splice(0)) g.dispose();
});

function newGraph(): Graph {
  const env = makeTestGraph();
  sortByZOrderCheaply(env.graph);
  graphs.push(env);
  return env.graph;
}

interface Selection {
  formId: string | null;
  fieldId: string | null;
}

/** What the canvas runs around a load when the document changes, with `show` doing the load. */
function draw(graph: Graph, document: JsonObject, selection: Selection, show: (graph: Graph, model: ReturnType<typeof documentToFlowGraph>) => void): void {
  refreshFieldCards(graph, document, []);
  refreshFormTitles(graph, document, undefined, null);
  show(graph, documentToFlowGraph(document));
  syncPathBadges(graph, document, undefined, selection);
  syncIncomingBadges(graph, document, undefined, selection);
  syncRoleChips(graph, document, undefined, null);
  restoreSelection(graph, selection.formId, selection.fieldId, null, null, null);
  refreshFieldCards(graph, document, []);
}

const sorted = (value: unknown): unknown => {
  if (Array.isArray(value)) return value.map(sorted);
  if (typeof value !== "object" || value === null) return value;
  const entries = Object.entries(value).filter(([, v]) => v !== undefined);
  return Object.fromEntries(entries.sort(([a], [b]) => (a < b ? -1 : 1)).map(([k, v]) => [k, sorted(v)]));
};

const strip = (id: unknown) => (typeof id === "string" ? stripPrefix(id) : id);

/** Every cell as it stands, by its id without the load's prefix. */
function snapshot(graph: Graph): Record<string, unknown> {
  const cells: Record<string, unknown> = {};
  const of = (cell: Cell) => ({
    z: cell.getZIndex(),
    data: sorted({ ...dataOf(cell), ...(dataOf(cell).edgeId ? { edgeId: strip(dataOf(cell).edgeId) } : {}) }),
    attrs: sorted(cell.getAttrs()),
    parent: strip(cell.getParent()?.id),
    children: (cell.getChildren() ?? []).map((c) => strip(c.id)),
  });
  for (const node of graph.getNodes()) {
    cells[strip(node.id) as string] = { ...of(node), shape: node.shape, box: [node.getPosition(), node.getSize()], ports: sorted(node.getPorts()) };
  }
  for (const edge of graph.getEdges()) {
    const end = (t: { cell?: unknown; port?: unknown }) => [strip(t.cell), t.port];
    cells[strip(edge.id) as string] = { ...of(edge), ends: [end(edge.getSource() as object), end(edge.getTarget() as object)], labels: sorted(edge.getLabels()) };
  }
  return sorted(cells) as Record<string, unknown>;
}

const byId = <T extends { id: string }>(list: T[]) => [...list].sort((x, y) => (x.id < y.id ? -1 : 1));
/** The order of the forms, rows and edges, which a load gives them from the model. */
const order = (graph: Graph) =>
  graph.getCells().filter((c) => c.isEdge() || MODEL_KINDS.includes(dataOf(c).kind ?? "")).map((c) => strip(c.id));
/** The canvas's lookups by kind and owner, as ids in their order. */
function lookups(graph: Graph): unknown {
  const index = cellIndex(graph);
  const ids = (nodes: Iterable<[string, Cell]>) => [...nodes].map(([key, node]) => [key, strip(node.id)]).sort();
  return {
    kinds: [...index.byKind].filter(([, nodes]) => nodes.length > 0).map(([kind, nodes]) => [kind, nodes.map((n) => strip(n.id))]).sort(),
    forms: ids(index.formById),
    cards: ids(index.firstCardByField),
    decorations: ids(index.decorationByOwner),
  };
}

/** The lookups a canvas kept through its edits are those it would build afresh. */
function expectLookupsAsBuilt(graph: Graph, what: string): void {
  const kept = lookups(graph);
  forgetCellIndex(graph);
  expect(kept, what).toEqual(lookups(graph));
}

const guideOf = (d: JsonObject) => (d.flowGuides as JsonObject[])[0]!;
const formIds = (d: JsonObject) =>
  ((guideOf(d).steps as JsonObject[]) ?? []).flatMap((s) => (s.op === "collect-fields" && typeof s.id === "string" ? [s.id] : []));

/** The document as the canvas draws it: normalised, with every form given a place. */
function drawable(document: JsonObject): JsonObject {
  const normal = normalizeFlowGuides(document) as JsonObject;
  return flowGraphToDocument(normal, documentToFlowGraph(normal));
}

type Edit = (d: JsonObject, pick: <T>(list: readonly T[]) => T, random: () => number) => JsonObject;

const EDITS: [string, Edit][] = [
  ["rename a form", (d, pick) => commitFormTitle(d, undefined, pick(formIds(d)), pick(["Review", "Publish", "Unpublish old", "x".repeat(500), ""]))],
  ["set a role", (d, pick) => execute(d, changeFormRole(pick(formIds(d)), pick(["Clerk", "Starter", "Buyer"]))).document],
  ["move a form", (d, pick, random) => {
    const id = pick(formIds(d));
    const guide = guideOf(d);
    const layout = (guide.layout as JsonObject | undefined) ?? {};
    const steps = { ...((layout.steps as JsonObject | undefined) ?? {}), [id]: { x: Math.round(random() * 1200), y: Math.round(random() * 900) } };
    return { ...d, flowGuides: [{ ...guide, layout: { ...layout, steps } }, ...(d.flowGuides as JsonObject[]).slice(1)] };
  }],
  ["reorder a row", (d, pick) => {
    const id = pick(formIds(d));
    const step = (guideOf(d).steps as JsonObject[]).find((s) => s.id === id)!;
    const fields = (step.fields as string[] | undefined) ?? [];
    return fields.length > 0 ? moveFormRow(d, id, pick(fields), pick([-1, 1])) : d;
  }],
  ["rename or require a field", (d, pick) => {
    const fieldId = pick(["a", "b", "c", "d", "e"]);
    const field = fieldById(d, fieldId) ?? { fieldId };
    const { required: _, ...rest } = field;
    return replaceField(d, fieldId, { ...rest, label: pick(["Amount", "Name", "y".repeat(300)]), ...(pick([true, false]) ? { required: true } : {}) });
  }],
  ["delete a field", (d, pick) => deleteField(d, pick(["a", "b", "c", "d", "e"]))],
  ["delete a form", (d, pick) => (formIds(d).length > 1 ? deleteForm(d, pick(formIds(d))) : d)],
  ["switch an edge", (d, pick) => {
    const edges = (guideOf(d).edges as JsonObject[] | undefined) ?? [];
    if (edges.length === 0) return d;
    const e = pick(edges);
    return setEdgeKind(d, String(e.from), String(e.to), e.kind === "choice" ? "always" : "choice");
  }],
  ["add an edge", (d, pick) => {
    const guide = guideOf(d);
    const edge = { from: pick(formIds(d)), to: pick(formIds(d)), kind: pick(["always", "choice"]), ...(pick([true, false]) ? { label: "go on" } : {}) };
    return { ...d, flowGuides: [{ ...guide, edges: [...((guide.edges as JsonObject[]) ?? []), edge] }, ...(d.flowGuides as JsonObject[]).slice(1)] };
  }],
  ["add a Publish step", (d) => addPublishStep(d).document],
  ["show a known value", (d, pick) => addShowRef(d, pick(formIds(d)), { process: "self", flow: "*", field: pick(["a", "b"]), freshness: "live" })],
  ["list two forms the other way round", (d, pick) => {
    const guide = guideOf(d);
    const steps = [...((guide.steps as JsonObject[]) ?? [])];
    if (steps.length < 2) return d;
    const [i, j] = [pick(steps.map((_, k) => k)), pick(steps.map((_, k) => k))];
    [steps[i], steps[j]] = [steps[j]!, steps[i]!];
    const edges = [...((guide.edges as JsonObject[]) ?? [])].reverse();
    return { ...d, flowGuides: [{ ...guide, steps, edges }, ...(d.flowGuides as JsonObject[]).slice(1)] };
  }],
  ["open another guide", (_, __, random) => generatedDocument(1000 + Math.floor(random() * 1000))],
];

describe("redrawing by difference", { timeout: 300_000 }, () => {
  test("after any sequence of edits the cells are exactly those a whole load makes", () => {
    let patched = 0;
    for (let seed = 0; seed < 30; seed++) {
      const random = seededRandom(seed);
      const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T;
      // Both canvases remember where their chips were, so the one that always loads whole is kept
      // for the whole sequence as well.
      const shown = newGraph();
      const whole = newGraph();
      let document = drawable(generatedDocument(seed));
      const selection: Selection = { formId: null, fieldId: null };
      draw(shown, document, selection, loadFlowGraph);
      draw(whole, document, selection, loadFlowGraph);
      const steps: string[] = [];
      for (let step = 0; step < 12; step++) {
        const [name, edit] = pick(EDITS);
        steps.push(name);
        if (formIds(document).length > 0 || name === "open another guide") document = drawable(edit(document, pick, random));
        selection.formId = formIds(document).length > 0 ? pick([null, ...formIds(document)]) : null;
        selection.fieldId = pick([null, "a", "b"]);
        let byDifference = false;
        draw(shown, document, selection, (g, model) => {
          byDifference = patchFlowGraph(g, model);
          if (!byDifference) loadFlowGraph(g, model);
        });
        if (byDifference) patched++;
        draw(whole, document, selection, loadFlowGraph);
        const what = `seed ${seed}: ${steps.join(", ")}`;
        expect(snapshot(shown), what).toEqual(snapshot(whole));
        expect(order(shown), what).toEqual(order(whole));
        expectLookupsAsBuilt(shown, what);
        // Rows are listed in the order they joined the graph, which says nothing: the document is
        // written from each form's rows by their places.
        const [a, b] = [exportFlowGraph(shown, document, undefined), exportFlowGraph(whole, document, undefined)];
        expect(flowGraphToDocument(document, a), what).toEqual(flowGraphToDocument(document, b));
        expect(byId(a.nodes), what).toEqual(byId(b.nodes));
      }
      for (const g of graphs.splice(0)) g.dispose();
    }
    // Most edits keep the forms in order and draw by difference; the rest load whole.
    expect(patched).toBeGreaterThan(150);
  });

  test("a patch of the changed forms from their part of the model leaves the cells, in their order, as a whole load makes them", () => {
    const edits = EDITS.filter(([name]) => !name.includes("field") && name !== "open another guide");
    for (let seed = 0; seed < 30; seed++) {
      const random = seededRandom(seed * 31);
      const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T;
      const shown = newGraph();
      const whole = newGraph();
      let document = drawable(generatedDocument(seed));
      const earlier = [document];
      const selection: Selection = { formId: null, fieldId: null };
      draw(shown, document, selection, loadFlowGraph);
      const steps: string[] = [];
      let placed: KnownPlaces | undefined;
      for (let step = 0; step < 12 && formIds(document).length > 0; step++) {
        const [name, edit] = random() < 0.2 ? ["go back to an earlier document", () => pick(earlier)] : pick(edits);
        steps.push(name);
        // The canvas draws the host's document itself when normalising leaves its text as it is.
        const edited = edit(document, pick, random);
        const normal = normalizeFlowGuides(edited);
        const next = JSON.stringify(normal.flowGuides) === JSON.stringify(edited.flowGuides) ? edited : normal;
        const forms = formsAround(drawnChanges(document, next).forms, [document, next], undefined);
        document = next;
        earlier.push(document);
        draw(shown, document, selection, (g, model) => {
          const part = flowGraphOfForms(g, document, undefined, new Map(), forms);
          // As the canvas does, the places a patch last told, with their guide, serve to tell the next.
          const whole = wholeModel(document, undefined, new Map(), placed);
          if (part) showFlowGraph(g, part, forms, whole);
          else showFlowGraph(g, model);
          placed = whole.knownPlaces() ?? placed;
        });
        draw(whole, document, selection, loadFlowGraph);
        const what = `seed ${seed}: ${steps.join(", ")}`;
        expect(snapshot(shown), what).toEqual(snapshot(whole));
        expect(order(shown), what).toEqual(order(whole));
        expectLookupsAsBuilt(shown, what);
      }
      for (const g of graphs.splice(0)) g.dispose();
    }
  });

  test("a change that shows nothing new changes no cell", () => {
    const graph = newGraph();
    const document = drawable(generatedDocument(3));
    expect(patchFlowGraph(graph, documentToFlowGraph(document))).toBe(false);
    draw(graph, document, { formId: null, fieldId: null }, loadFlowGraph);
    expect(showFlowGraph(graph, documentToFlowGraph(document))).toBe(false);
    expect(showFlowGraph(graph, documentToFlowGraph(commitFormTitle(document, undefined, formIds(document)[0]!, "Renamed")))).toBe(true);
  });
});

describe("showing a large guide in steps", () => {
  test("the forms the area meets come first, then the nearest; parts that only add cells, then the passes that order them, leave the cells a whole load makes", () => {
    // A form near the middle with two edges back to forms of one title further out, listed in the
    // order other than the one the steps add them in: their chips stack by the order of the edges.
    const guide = guideOf(gridGuide(ONE_STEP_FORMS * 2 + 17));
    for (const step of guide.steps as JsonObject[]) if (step.id === "form-160" || step.id === "form-161") step.label = "Same";
    (guide.edges as JsonObject[]).push({ from: "form-170", to: "form-160", kind: "choice" }, { from: "form-170", to: "form-161", kind: "choice" });
    const document = drawable({ ...gridGuide(0), flowGuides: [guide] });
    const model = documentToFlowGraph(document);
    const box = formsBox(model)!;
    const middle = { x: box.x + box.width / 2 - 600, y: box.y + box.height / 2 - 400, width: 1200, height: 800 };
    const showing = showingOrder(model, middle)!;
    const forms = model.nodes.filter((n) => n.kind === "step");
    expect([...showing.forms].sort()).toEqual(forms.map((n) => n.id).sort());
    const meets = forms.filter((n) => n.x < middle.x + middle.width && n.x + 220 > middle.x && n.y < middle.y + middle.height && n.y + 100 > middle.y);
    expect(showing.first).toBe(meets.length);
    expect(new Set(showing.forms.slice(0, showing.first))).toEqual(new Set(meets.map((n) => n.id)));
    expect(showing.first).toBeLessThan(forms.length / 4);

    // Parts of uneven sizes, as the step timing gives them, up to the whole guide. Each holds its own
    // forms with their rows, and the edges whose forms it or a part before it holds; together, all.
    const counts = [showing.first, showing.first + 1, showing.first + 60, forms.length - 3, forms.length];
    const steps = new StepParts(model);
    const parts = counts.map((count, i) => steps.next(showing.forms.slice(i === 0 ? 0 : counts[i - 1], count)));
    const seen = new Set<string>();
    for (const part of parts) {
      const ids = new Set(part.nodes.filter((n) => n.kind === "step").map((n) => n.id));
      for (const id of ids) seen.add(id);
      expect(part.nodes.every((n) => n.kind === "step" || ids.has(n.parentId!))).toBe(true);
      expect(part.edges.every((e) => seen.has(e.from) && seen.has(e.to) && (ids.has(e.from) || ids.has(e.to)))).toBe(true);
    }
    expect(seen.size).toBe(forms.length);
    expect(parts.reduce((n, part) => n + part.edges.length, 0)).toBe(model.edges.length);

    const shown = newGraph();
    const whole = newGraph();
    const selection: Selection = { formId: "form-0", fieldId: null };
    const decorate = (scope?: ReadonlySet<string>) => {
      syncPathBadges(shown, document, undefined, selection, scope);
      syncIncomingBadges(shown, document, undefined, selection, scope);
      syncRoleChips(shown, document, undefined, null, scope);
      restoreSelection(shown, selection.formId, selection.fieldId, null, null, null);
    };
    // The first part is shown whole and the others only add cells, with their decorations as the
    // load ends; once every form is there the first part's decorations are drawn again, and the
    // last step puts every cell, decorations included, in the order a whole load gives them.
    refreshFieldCards(shown, document, []);
    showFlowGraph(shown, parts[0]!);
    decorate();
    refreshFieldCards(shown, document, []);
    const every = new Set(forms.map((n) => n.id));
    for (const part of parts.slice(1)) {
      const before = shown.getCells().length;
      const changed = new Set<Cell>();
      shown.on("cell:changed", ({ cell }: { cell: Cell }) => changed.add(cell));
      const added = growFlowGraph(shown, part);
      addDecorations(shown, document, undefined, null, added, every);
      refreshFieldCards(shown, document, [], added.flatMap(childFieldCards));
      shown.off("cell:changed");
      // Only routing touches cells already there: the chips of a form that gained another.
      const touched = [...changed].filter((cell) => cell.isEdge() || dataOf(cell).kind === "step-ref");
      expect(touched).toEqual([...changed]);
      expect(shown.getCells().length).toBeGreaterThan(before);
    }
    decorate(new Set(showing.forms.slice(0, counts[0])));
    settleGrownFlowGraph(shown, model);
    restoreSelection(shown, selection.formId, selection.fieldId, null, null, null);
    draw(whole, document, selection, loadFlowGraph);
    expect(snapshot(shown)).toEqual(snapshot(whole));
    const everyCell = (graph: Graph) => graph.getCells().map((c) => strip(c.id));
    expect(everyCell(shown)).toEqual(everyCell(whole));
  });

  test("centring on the nodes' box is centring on every cell, edges, chips and badges included", () => {
    for (let seed = 1; seed <= 12; seed++) {
      const graph = newGraph();
      draw(graph, drawable(generatedDocument(seed)), { formId: null, fieldId: null }, loadFlowGraph);
      graph.centerContent();
      const byX6 = graph.translate();
      graph.translate(0, 0);
      centreOnCells(graph);
      expect(graph.translate()).toEqual(byX6);
    }
  });

  test("the box of a model's forms is the box a load draws them in, forms with known rows alone included", () => {
    const documents = [drawable(gridGuide(ONE_STEP_FORMS)), ...[1, 2, 3, 4, 5, 6].map((seed) => drawable(generatedDocument(seed)))];
    for (const document of documents) {
      const graph = newGraph();
      draw(graph, document, { formId: null, fieldId: null }, loadFlowGraph);
      const drawn = graph.model.getCellsBBox(formNodes(graph))!;
      expect(formsBox(documentToFlowGraph(document))).toEqual({ x: drawn.x, y: drawn.y, width: drawn.width, height: drawn.height });
    }
  });

  test("a small guide, or one with a field card outside every form, is one step", () => {
    const area = { x: 0, y: 0, width: 100, height: 100 };
    expect(showingOrder(documentToFlowGraph(drawable(gridGuide(ONE_STEP_FORMS))), area)).toBeUndefined();
    const large = documentToFlowGraph(drawable(gridGuide(ONE_STEP_FORMS * 2)));
    expect(showingOrder(large, area)).toBeDefined();
    const loose = { ...large, nodes: [...large.nodes, { id: "field:z", kind: "field" as const, label: "Z", x: 10, y: 10 }] };
    expect(showingOrder(loose, area)).toBeUndefined();
  });
});
