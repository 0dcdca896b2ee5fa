// Which attribute definition a cell's look names. The graph library looks each attribute name up
// at every drawing of every element; a name it has no definition for (a width, a font, a corner)
// it looks up a second time under a camel-cased form, which it works out with a word-splitting
// pattern each time. The answer depends on the cell's class's hooks and the registry of
// definitions, which the canvas registers into only before its first graph: it is looked up once
// for each set of hooks.
import { Cell } from "@antv/x6";

type Definition = ReturnType<Cell["getAttrDefinition"]>;

const REMEMBERED = Symbol("attribute definitions remembered");

export function rememberAttrDefinitions(): void {
  const proto = Cell.prototype as Cell & { [REMEMBERED]?: true };
  if (proto[REMEMBERED]) return;
  proto[REMEMBERED] = true;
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
