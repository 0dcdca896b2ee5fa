// Building form and row cells, the same way for a load and for forms made by gestures.
import type { Edge, Graph, Node, Registry } from "@antv/x6";
import type { CellData } from "./cells.ts";
import { drawnRowTexts, drawnTitle, edgeLabels } from "./cell-text.ts";
import type { FlowGraphEdge } from "./model.ts";
import { formHeight, rowOffset, rowSize } from "./geometry.ts";
import { FORM_WIDTH } from "./palette.ts";
import { primeLook } from "./style-cache.ts";
import { edgeStyle, fieldCardStyle, formPorts, formStyle, formTitle, projectionStyle, rowTexts, type RowShape } from "./styles.ts";

export interface FormSpec {
  id: string;
  x: number;
  y: number;
  rowCount?: number;
  title: string;
  publishLook?: boolean;
  data: CellData;
}

export const addFormNode = (graph: Graph, spec: FormSpec): Node => graph.addNode(createFormNode(graph, spec));

/** A form cell; `children` names its rows, which must be added with it. */
function createFormNode(graph: Graph, spec: FormSpec, children?: string[]): Node {
  const publishLook = spec.publishLook === true;
  const form = graph.createNode({
    id: spec.id,
    shape: "rect",
    x: spec.x,
    y: spec.y,
    width: FORM_WIDTH,
    height: formHeight(spec.rowCount ?? 0),
    zIndex: 1,
    ports: formPorts(),
    attrs: { body: formStyle(false, publishLook), label: formTitle(drawnTitle(graph, spec.title)) },
    data: { ...spec.data, kind: "step", label: spec.title },
    ...(children ? { children } : {}),
  });
  // The same keys as the selection highlight uses for an unselected form.
  primeLook(form, "body", `false|${publishLook}`);
  return form;
}

export interface RowSpec {
  id: string;
  shape: RowShape;
  label: string;
  typeLabel?: string;
  data: CellData;
}

/** A form with the rows stacked in it, each row at its absolute place. */
export interface FormCells {
  form: FormSpec;
  publish: boolean;
  rows: { spec: RowSpec; x: number; y: number }[];
}

function rowBody(spec: RowSpec): Registry.Attr.ComplexAttrs | undefined {
  if (spec.shape === "field-card") return fieldCardStyle(spec.data.required === true, false);
  if (spec.shape === "field-projection") return projectionStyle();
  return undefined;
}

export function createRowNode(graph: Graph, spec: RowSpec, at: { x: number; y: number }, parent?: string): Node {
  const typeLabel = spec.typeLabel ?? "";
  const drawn = drawnRowTexts(graph, spec.label, typeLabel);
  const texts = rowTexts(drawn.label, drawn.typeLabel);
  const body = rowBody(spec);
  const attrs = body ? { ...texts, body } : texts;
  const data = { ...spec.data, label: spec.label, typeLabel };
  const row = graph.createNode({ id: spec.id, shape: spec.shape, x: at.x, y: at.y, ...rowSize, zIndex: 2, attrs, data, ...(parent ? { parent } : {}) });
  // The same keys as the selection highlight uses for an unselected row.
  if (spec.shape === "field-card") primeLook(row, "body", `${spec.data.required === true}|false`);
  if (spec.shape === "field-projection") primeLook(row, "body", "projection");
  return row;
}

/** A planned form (first) and its rows, the form naming them as its children, to be added together. */
export function createFormCells(graph: Graph, { form: spec, rows }: FormCells): Node[] {
  // Named when the form is made: setting them afterwards copies the whole cell once more.
  const form = createFormNode(graph, spec, rows.map((row) => row.spec.id));
  return [form, ...rows.map((row) => createRowNode(graph, row.spec, row, spec.id))];
}

/** A row cell; inside `parent` at the row place `index`, or free at (x, y). */
export function addRowNode(graph: Graph, spec: RowSpec, at: { parent: Node; index: number } | { x: number; y: number }): Node {
  let x: number;
  let y: number;
  if ("parent" in at) {
    const p = at.parent.getPosition();
    const off = rowOffset(at.index);
    x = p.x + off.x;
    y = p.y + off.y;
  } else {
    ({ x, y } = at);
  }
  const node = graph.addNode(createRowNode(graph, spec, { x, y }));
  if ("parent" in at) at.parent.addChild(node);
  return node;
}

/** An edge of the model between two form cells. */
export interface EdgeSpec {
  id: string;
  source: string;
  target: string;
  edge: FlowGraphEdge;
}

export const edgeData = (e: FlowGraphEdge) => ({ kind: e.kind, logicalId: e.id, fromLogicalId: e.from, toLogicalId: e.to, ...(e.label ? { label: e.label } : {}) });

export function createEdgeCell(graph: Graph, spec: EdgeSpec): Edge {
  return graph.createEdge({
    id: spec.id,
    shape: "edge",
    source: { cell: spec.source, port: "right" },
    target: { cell: spec.target, port: "left" },
    zIndex: 0,
    labels: edgeLabels(graph, spec.edge.label),
    attrs: edgeStyle(spec.edge.kind),
    data: edgeData(spec.edge),
  });
}
