// Which edges join which two forms, and which step reference chips name which forms, kept by each
// canvas: asking whether two forms are joined (at every pointer move while an edge is drawn), or
// which chips routing must look at, costs what is asked about, not the guide. The lookups follow
// the cells changed since they were last asked (canvas-state.ts).
import type { Cell, Edge, Graph, Node } from "@antv/x6";
import { canvasCache, canvasState } from "./canvas-state.ts";
import { dataOf, isOnGraph, kindOf, stepRefChips } from "./cells.ts";
import { edgeSourceForm, edgeTargetForm } from "./edge-ends.ts";

const pairKey = (source: Node, target: Node): string => JSON.stringify([source.id, target.id]);

// The kinds of node an edge's forms are read through: the form itself, a field card standing for
// its form, a step reference chip standing for its target.
const END_KINDS: readonly string[] = ["step", "field", "step-ref"];

interface Filing {
  pair?: string;
  /** The form ids the edge's forms were looked up by, or found to be. */
  formIds: string[];
}

class EdgePairs {
  private at: number | undefined;
  private readonly byPair = new Map<string, Set<Edge>>();
  private readonly byFormId = new Map<string, Set<Edge>>();
  private readonly filed = new Map<Edge, Filing>();
  private readonly chipsByFormId = new Map<string, Set<Node>>();
  private readonly chipFiled = new Map<Node, string[]>();

  constructor(private readonly graph: Graph) {}

  private unfile(edge: Edge): void {
    const filing = this.filed.get(edge);
    if (!filing) return;
    if (filing.pair) this.byPair.get(filing.pair)?.delete(edge);
    for (const id of filing.formIds) this.byFormId.get(id)?.delete(edge);
    this.filed.delete(edge);
  }

  private file(edge: Edge): void {
    const source = edgeSourceForm(this.graph, edge);
    const target = edgeTargetForm(this.graph, edge);
    const d = dataOf(edge);
    const chipTarget = dataOf(edge.getTargetCell()).targetLogicalId;
    const ids = [d.fromLogicalId, d.toLogicalId, chipTarget, dataOf(source).logicalId, dataOf(target).logicalId];
    const filing: Filing = { formIds: [...new Set(ids.filter((id): id is string => !!id))] };
    if (source && target) filing.pair = pairKey(source, target);
    if (filing.pair) addTo(this.byPair, filing.pair, edge);
    for (const id of filing.formIds) addTo(this.byFormId, id, edge);
    this.filed.set(edge, filing);
  }

  private unfileChip(chip: Node): void {
    for (const id of this.chipFiled.get(chip) ?? []) this.chipsByFormId.get(id)?.delete(chip);
    this.chipFiled.delete(chip);
  }

  private fileChip(chip: Node): void {
    const { sourceLogicalId, targetLogicalId } = dataOf(chip);
    const ids = [...new Set([sourceLogicalId, targetLogicalId].filter((id): id is string => !!id))];
    for (const id of ids) addTo(this.chipsByFormId, id, chip);
    this.chipFiled.set(chip, ids);
  }

  /** The edges whose forms may read otherwise after `cell` changed. */
  private edgesDependingOn(cell: Cell, into: Set<Edge>): void {
    if (cell.isEdge()) {
      into.add(cell);
      return;
    }
    if (!END_KINDS.includes(kindOf(cell) ?? "")) return;
    if (this.graph.hasCell(cell)) for (const edge of this.graph.getConnectedEdges(cell)) into.add(edge);
    const formId = kindOf(cell) === "step" ? dataOf(cell).logicalId : undefined;
    if (formId) for (const edge of this.byFormId.get(formId) ?? []) into.add(edge);
  }

  private update(): void {
    const state = canvasState(this.graph);
    const changed = this.at === undefined ? "every" : state.changedSince(this.at);
    if (changed === "every") {
      this.byPair.clear();
      this.byFormId.clear();
      this.filed.clear();
      this.chipsByFormId.clear();
      this.chipFiled.clear();
      for (const edge of this.graph.getEdges()) this.file(edge);
      for (const chip of stepRefChips(this.graph)) this.fileChip(chip);
    } else {
      const again = new Set<Edge>();
      for (const cell of changed) {
        this.edgesDependingOn(cell, again);
        if (!cell.isNode()) continue;
        this.unfileChip(cell);
        if (kindOf(cell) === "step-ref" && isOnGraph(this.graph, cell)) this.fileChip(cell);
      }
      for (const edge of again) {
        this.unfile(edge);
        if (isOnGraph(this.graph, edge)) this.file(edge);
      }
    }
    this.at = state.version;
  }

  /** The edges that run from the form `source` to the form `target`. */
  between(source: Node, target: Node): Edge[] {
    this.update();
    const filed = this.byPair.get(pairKey(source, target)) ?? [];
    return [...filed].filter((e) => edgeSourceForm(this.graph, e) === source && edgeTargetForm(this.graph, e) === target);
  }

  /** The step reference chips that lead from or to one of the forms `ids`. */
  chipsNaming(ids: Iterable<string>): Set<Node> {
    this.update();
    const chips = new Set<Node>();
    for (const id of ids) for (const chip of this.chipsByFormId.get(id) ?? []) chips.add(chip);
    return chips;
  }
}

const edgePairs = (graph: Graph): EdgePairs => canvasCache(graph, "edge-pairs", () => new EdgePairs(graph));

function addTo<K, V>(map: Map<K, Set<V>>, key: K, value: V): void {
  let set = map.get(key);
  if (!set) map.set(key, (set = new Set()));
  set.add(value);
}

export function hasEdgeBetween(graph: Graph, source: Node, target: Node, ignore?: Edge): boolean {
  return edgePairs(graph)
    .between(source, target)
    .some((e) => e !== ignore);
}

/** The step reference chips that lead from or to one of the forms `ids`, in the graph's order. */
export function chipsNaming(graph: Graph, ids: Iterable<string>): Node[] {
  const chips = edgePairs(graph).chipsNaming(ids);
  return chips.size === 0 ? [] : stepRefChips(graph).filter((chip) => chips.has(chip));
}
