// Work the graph library repeats for every cell it makes or draws, or at every ask, which the canvas
// has it do once: each shortcut gives what the library gives. They are set on the library's own
// classes and registries, once however many graphs are made.
import { Cell, Edge, Model, Node, ObjectExt, Registry } from "@antv/x6";

const INSTALLED = Symbol("library shortcuts installed");

/** Marks `target` as given its shortcuts; answers whether it had none yet. */
function firstTime(target: object): boolean {
  const marked = target as { [INSTALLED]?: true };
  if (Object.hasOwn(marked, INSTALLED)) return false;
  marked[INSTALLED] = true;
  return true;
}

// The library works out the shape of a "block" arrowhead from its size afresh at every drawing of
// every edge, parsing and measuring its path each time, and then finds it already defined on the
// page: the shape of one size is worked out once.
function rememberArrowheads(): void {
  const block = Registry.Marker.presets.block;
  const made = new Map<string, ReturnType<typeof block>>();
  const sameBlock = (args: Parameters<typeof block>[0]) => {
    const key = JSON.stringify(args);
    let shape = made.get(key);
    if (!shape) made.set(key, (shape = block(args)));
    return { ...shape };
  };
  Registry.Marker.registry.register("block", sameBlock, true);
}

type Definition = ReturnType<Cell["getAttrDefinition"]>;

// The library looks each attribute name of a look up at every drawing of every element; a name it
// has no definition for (a width, a font, a corner) it looks up a second time under a camel-cased
// form, worked out with a word-splitting pattern each time. The answer depends on the cell's
// class's hooks and the registry of definitions, which the canvas registers into only before its
// first graph: it is looked up once for each set of hooks.
function rememberAttrDefinitions(): void {
  const proto = Cell.prototype;
  const lookUp = proto.getAttrDefinition;
  const byHooks = new WeakMap<object, Map<string, Definition>>();
  proto.getAttrDefinition = function (this: Cell, attrName: string): Definition {
    const hooks = (this.constructor as typeof Cell).getAttrHooks() ?? Cell;
    let known = byHooks.get(hooks);
    if (!known) byHooks.set(hooks, (known = new Map()));
    let definition = known.get(attrName);
    if (definition === undefined && !known.has(attrName)) known.set(attrName, (definition = lookUp.call(this, attrName)));
    return definition!;
  };
}

type Prepare = (this: Cell, metadata: unknown, ignoreIdCheck?: boolean) => unknown;

// A new cell is made from its shape's defaults and its own properties, each prepared first;
// preparing the defaults gives them a random id, which the cell's own id then replaces. That id
// cost a tenth of the making of a cell: the defaults are prepared without one.
function prepareDefaultsWithoutId(): void {
  for (const kind of [Node, Edge]) {
    const proto = kind.prototype as unknown as { preprocess: Prepare };
    const prepare = proto.preprocess;
    proto.preprocess = function (this: Cell, metadata: unknown, ignoreIdCheck?: boolean) {
      const defaults = metadata === (this.constructor as typeof Cell).getDefaults(true);
      return prepare.call(this, metadata, ignoreIdCheck === true || defaults);
    };
  }
}

const NODE_LIST = Symbol("the model's nodes, listed");

interface ListedNodes {
  [NODE_LIST]?: { nodes: Node[]; cells: number };
  readonly collection: { readonly length: number };
  getNodes(): Node[];
}

type Change = (this: ListedNodes, ...args: unknown[]) => unknown;

// The model lists its nodes afresh at each ask, looking every one up by its id, and the snaplines
// ask at every move of a drag: on a large guide that was a sixth of the move. The list is kept until
// the model adds, removes or resets a cell, or its collection changes in size without telling it,
// and each ask gets a copy, as each got a list of its own before.
function keepNodeList(): void {
  const proto = Model.prototype as unknown as ListedNodes & Record<"onCellAdded" | "onCellRemoved" | "onReset", Change>;
  for (const name of ["onCellAdded", "onCellRemoved", "onReset"] as const) {
    const change = proto[name];
    proto[name] = function (this: ListedNodes, ...args: unknown[]) {
      this[NODE_LIST] = undefined;
      try {
        return change.apply(this, args);
      } finally {
        this[NODE_LIST] = undefined;
      }
    };
  }
  const list = proto.getNodes;
  proto.getNodes = function (this: ListedNodes) {
    const cells = this.collection.length;
    let kept = this[NODE_LIST];
    if (kept?.cells !== cells) this[NODE_LIST] = kept = { nodes: list.call(this), cells };
    return kept.nodes.slice();
  };
}

export function installLibraryShortcuts(): void {
  if (!firstTime(Cell.prototype)) return;
  rememberArrowheads();
  rememberAttrDefinitions();
  prepareDefaultsWithoutId();
  keepNodeList();
}

interface ParsedPorts {
  getPorts(): unknown[];
}

interface PortsOfNode {
  port: ParsedPorts | undefined;
  readonly ports: unknown;
  notify(name: string, args: unknown): void;
  updatePortData(): void;
}

const isPlainData = (v: object) => Array.isArray(v) || Object.getPrototypeOf(v) === Object.prototype;

/** Whether two values of plain data are alike throughout; functions and other objects by identity. */
function alike(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null || Array.isArray(a) !== Array.isArray(b)) return false;
  if (!isPlainData(a) || !isPlainData(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  for (const key of keys) if (!Object.hasOwn(b, key) || !alike((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key])) return false;
  return true;
}

// Ports of a few kinds are met again and again; a node of yet another kind parses its own.
const KINDS_OF_PORTS_KEPT = 8;

/**
 * A node's ports are parsed when it is made (a deep copy of them, then each port merged with its
 * group), the same parse for every form of a guide. Nodes of `shape` whose ports are alike share
 * the first one's parse, which the library only reads; one whose ports change later parses its
 * own, as the library does.
 */
export function shareParsedPorts(shape: typeof Node): void {
  const proto = shape.prototype as unknown as PortsOfNode;
  if (!firstTime(proto)) return;
  const parse = proto.updatePortData;
  const parsed: { ports: unknown; parse: ParsedPorts }[] = [];
  proto.updatePortData = function (this: PortsOfNode) {
    if (this.port !== undefined) return parse.call(this);
    const ports = this.ports;
    const known = parsed.find((entry) => alike(entry.ports, ports));
    if (!known) {
      parse.call(this);
      if (this.port && parsed.length < KINDS_OF_PORTS_KEPT) parsed.push({ ports: ObjectExt.cloneDeep(ports), parse: this.port });
      return;
    }
    this.port = known.parse;
    const added = [...known.parse.getPorts()];
    if (added.length > 0) this.notify("ports:added", { added, cell: this, node: this });
  };
}
