// The graph library parses a node's ports when the node is made (a deep copy of them, then each
// port merged with its group), the same parse for every form of a guide. Nodes whose ports are
// alike share the first one's parse, which the library only reads; a node whose ports change
// later parses its own, as the library does.
import type { Node } from "@antv/x6";

interface ParsedPorts {
  getPorts(): unknown[];
}

interface PortsOfNode {
  port: ParsedPorts | undefined;
  readonly ports: unknown;
  notify(name: string, args: unknown): void;
  updatePortData(): void;
}

const SHARED = Symbol("parsed ports shared");

export function shareParsedPorts(shape: typeof Node): void {
  const proto = shape.prototype as unknown as PortsOfNode & { [SHARED]?: true };
  if (Object.hasOwn(proto, SHARED)) return;
  proto[SHARED] = true;
  const parse = proto.updatePortData;
  const parsed = new Map<string, ParsedPorts>();
  proto.updatePortData = function (this: PortsOfNode) {
    if (this.port !== undefined) return parse.call(this);
    const key = JSON.stringify(this.ports);
    const known = parsed.get(key);
    if (!known) {
      parse.call(this);
      if (this.port) parsed.set(key, this.port);
      return;
    }
    this.port = known;
    const added = [...known.getPorts()];
    if (added.length > 0) this.notify("ports:added", { added, cell: this, node: this });
  };
}
