// The canvas's shortcuts through the graph library's work give what the library gives.
import { Cell, Edge, Model, Node, Registry } from "@antv/x6";
import { expect, test } from "vitest";
import { installLibraryShortcuts, shareParsedPorts } from "./library-shortcuts.ts";

// The library's own lookup, before the shortcuts are installed by the first test.
const libraryLookUp = Cell.prototype.getAttrDefinition;
import { formPorts, stepRefPorts } from "./styles.ts";

test("an arrowhead of each size has the library's own shape, and a change to one drawn leaves the next as it was", () => {
  installLibraryShortcuts();
  const block = Registry.Marker.registry.get("block")!;
  for (const args of [{ width: 10, height: 7 }, { width: 12, height: 9 }, { width: 10, height: 7 }]) {
    const shape = block(args) as Record<string, unknown>;
    expect(shape).toEqual(Registry.Marker.presets.block(args));
    shape.d = "M 0 0";
  }
});

test("an attribute's definition is the library's, for each class's hooks", () => {
  const own = { set: () => ({}) };
  const Hooked = Node.define({ attrHooks: { strokeWidth: own } });
  const plain = new (Node.define({}))();
  const hooked = new Hooked();
  const asTheLibrary = (cell: Cell, name: string) => libraryLookUp.call(cell, name);
  const names = ["refX", "ref-x", "text", "strokeWidth", "fontSize", "no-such-attr", ""];
  const before = [plain, hooked].map((cell) => names.map((n) => asTheLibrary(cell, n)));
  installLibraryShortcuts();
  for (let twice = 0; twice < 2; twice++) expect([plain, hooked].map((cell) => names.map((n) => cell.getAttrDefinition(n)))).toEqual(before);
  expect(hooked.getAttrDefinition("strokeWidth")).toBe(own);
  expect(plain.getAttrDefinition("strokeWidth")).toBeNull();
});

test("nodes with alike ports share their parse until one's ports change; each lays its ports out as the library does", () => {
  const Plain = Node.define({});
  const Sharing = Node.define({});
  shareParsedPorts(Sharing);
  const pair = (ports: ReturnType<typeof formPorts> | ReturnType<typeof stepRefPorts>) => ({
    plain: new Plain({ width: 220, height: 100, ports }),
    sharing: [new Sharing({ width: 220, height: 100, ports }), new Sharing({ width: 300, height: 60, ports })],
  });
  const layout = (node: Node) => Object.fromEntries(["left", "right"].map((g) => [g, node.getPortsPosition(g)]));
  const forms = pair(formPorts());
  const chips = pair(stepRefPorts());
  expect(forms.sharing[0]!.getParsedPorts()).toBe(forms.sharing[1]!.getParsedPorts());
  expect(forms.sharing[0]!.getParsedPorts()).not.toBe(chips.sharing[0]!.getParsedPorts());
  for (const { plain, sharing } of [forms, chips]) {
    expect(sharing[0]!.getParsedPorts()).toEqual(plain.getParsedPorts());
    expect(layout(sharing[0]!)).toEqual(layout(plain));
  }
  expect(layout(forms.sharing[1]!).right).toEqual({ right: { position: { x: 300, y: 30 }, angle: 0 } });

  forms.sharing[0]!.setPortProp("right", "attrs/circle/r", 9);
  const radius = (node: Node) => (node.getParsedPorts().find((p) => p.id === "right")!.attrs as { circle: { r: number } }).circle.r;
  expect([radius(forms.sharing[0]!), radius(forms.sharing[1]!), radius(new Sharing({ ports: formPorts() }))]).toEqual([9, 6, 6]);
});

test("a cell made without an id of its own still gets one of its own, and one made with an id keeps it", () => {
  installLibraryShortcuts();
  const Shape = Node.define({ attrs: { body: { fill: "red" } } });
  const made = [new Shape(), new Shape(), new Edge(), new Edge()].map((cell) => cell.id);
  expect(new Set(made).size).toBe(4);
  expect(made.every((id) => typeof id === "string" && id.length > 0)).toBe(true);
  expect([new Shape({ id: "form" }).id, new Edge({ id: "edge" }).id]).toEqual(["form", "edge"]);
  expect(new Shape().getAttrs()).toEqual({ body: { fill: "red" } });
});

test("the model's nodes are listed as the library lists them after every add, removal and reset, and each ask gets a list of its own", () => {
  installLibraryShortcuts();
  const model = new Model();
  const listed = model as unknown as { nodes: Record<string, true>; getCellsFromCache(cache: Record<string, true>): Cell[] };
  const asTheLibrary = () => listed.getCellsFromCache(listed.nodes);
  const node = (id: string) => new Node({ id, width: 10, height: 10 });
  const [a, b, c] = ["a", "b", "c"].map(node) as [Node, Node, Node];
  model.addCells([a, b]);
  expect(model.getNodes()).toEqual([a, b]);
  model.getNodes().pop();
  model.addCell(c);
  model.addEdge({ id: "ab", source: { cell: "a" }, target: { cell: "b" } });
  expect(model.getNodes()).toEqual(asTheLibrary());
  expect(model.getNodes()).toEqual([a, b, c]);
  model.removeCell(a);
  expect(model.getNodes()).toEqual([b, c]);
  // Taken out of the collection without telling the model: the library no longer finds it.
  model.collection.remove(b, { silent: true });
  expect(model.getNodes()).toEqual(asTheLibrary());
  expect(model.getNodes()).toEqual([c]);
  // As many cells as before, all others.
  model.resetCells([node("d")]);
  expect(model.getNodes()).toEqual(asTheLibrary());
  expect(model.getNodes().map((n) => n.id)).toEqual(["d"]);
  expect(model.getNodes()).not.toBe(model.getNodes());
});
