// The graph library makes a new cell from its shape's defaults and its own properties, each
// prepared first; preparing the defaults gives them a random id, which the cell's own id then
// replaces. That id cost a tenth of the making of a cell: the defaults are prepared without one.
import { Cell, Edge, Node } from "@antv/x6";

type Prepare = (this: Cell, metadata: unknown, ignoreIdCheck?: boolean) => unknown;

const SKIPPED = Symbol("no id for defaults");

export function prepareDefaultsWithoutId(): void {
  for (const kind of [Node, Edge]) {
    const proto = kind.prototype as unknown as { preprocess: Prepare; [SKIPPED]?: true };
    if (Object.hasOwn(proto, SKIPPED)) continue;
    proto[SKIPPED] = true;
    const prepare = proto.preprocess;
    proto.preprocess = function (this: Cell, metadata: unknown, ignoreIdCheck?: boolean) {
      const defaults = metadata === (this.constructor as typeof Cell).getDefaults(true);
      return prepare.call(this, metadata, ignoreIdCheck === true || defaults);
    };
  }
}
