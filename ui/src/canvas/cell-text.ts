// The texts of cells: a cell's data keeps the whole text, which is what reading back and every rule
// use; what is drawn is that text cut to the shape it stands in.
import type { Edge, Graph, Node } from "@antv/x6";
import { dataOf, patchData, titleOf, typeLabelOf } from "./cells.ts";
import { CARD_TEXT_INSET, FORM_WIDTH, ROW_WIDTH, TITLE_FONT } from "./palette.ts";
import { PLAIN_TEXT } from "./styles.ts";
import { textFitter, type TextFont } from "./text-fit.ts";

const TITLE: TextFont = { size: 13, weight: 600, family: TITLE_FONT };
const ROW_LABEL: TextFont = { size: 12, family: "inherit" };
const ROW_TYPE: TextFont = { size: 11, family: "inherit" };
// Role chips draw their name in bold; measuring every chip text bold keeps each one inside.
const CHIP: TextFont = { size: 11, weight: 800, family: "inherit" };
const EDGE_LABEL: TextFont = { size: 14, family: "sans-serif" };

const TITLE_WIDTH = FORM_WIDTH - 2 * CARD_TEXT_INSET;
const ROW_TEXT_WIDTH = ROW_WIDTH - 2 * CARD_TEXT_INSET;
/** A type label takes at most this much of a row, the name the rest. */
const TYPE_LABEL_MAX_WIDTH = 72;
const ROW_TEXT_GAP = 8;
const CHIP_PADDING = 12;
const EDGE_LABEL_MAX_WIDTH = 160;

/** A form's drawn title: its first line, and in monitor mode a second line of counts. */
export function drawnTitle(graph: Graph, label: string, secondLine?: string): string {
  const fitter = textFitter(graph);
  const title = fitter.fit(label, TITLE, TITLE_WIDTH);
  return secondLine === undefined ? title : `${title}\n${fitter.fit(secondLine, TITLE, TITLE_WIDTH)}`;
}

/** A row's two drawn texts, sharing the row's width. */
export function drawnRowTexts(graph: Graph, label: string, typeLabel: string): { label: string; typeLabel: string } {
  const fitter = textFitter(graph);
  const type = fitter.fit(typeLabel, ROW_TYPE, TYPE_LABEL_MAX_WIDTH);
  const typeWidth = type === "" ? 0 : fitter.width(type, ROW_TYPE) + ROW_TEXT_GAP;
  return { label: fitter.fit(label, ROW_LABEL, ROW_TEXT_WIDTH - typeWidth), typeLabel: type };
}

/** The drawn text of a chip (step reference or role) of the given width. */
export const drawnChipText = (graph: Graph, text: string, chipWidth: number): string =>
  textFitter(graph).fit(text, CHIP, chipWidth - CHIP_PADDING);

export function writeFormTitle(graph: Graph, form: Node, label: string): void {
  if (titleOf(form) === label) return;
  patchData(form, { label });
  form.attr("label/text", drawnTitle(graph, label));
}

export function writeRowTexts(graph: Graph, row: Node, label: string, typeLabel: string): void {
  if (titleOf(row) === label && typeLabelOf(row) === typeLabel) return;
  patchData(row, { label, typeLabel });
  const drawn = drawnRowTexts(graph, label, typeLabel);
  row.attr({ label: { text: drawn.label }, typeLabel: { text: drawn.typeLabel } });
}

/** The label list of an edge carrying `label`: none for an absent or empty label. */
export function edgeLabels(graph: Graph, label: string | undefined) {
  return label ? [{ attrs: { label: { text: textFitter(graph).fit(label, EDGE_LABEL, EDGE_LABEL_MAX_WIDTH), ...PLAIN_TEXT } } }] : [];
}

export function writeEdgeLabel(graph: Graph, edge: Edge, label: string): void {
  patchData(edge, { label });
  edge.setLabels(edgeLabels(graph, label));
}

/** An edge's label: absent when it draws none, else the whole text it carries. */
export function edgeLabelText(edge: Edge): string | undefined {
  const first = edge.getLabels()[0];
  if (!first) return undefined;
  const whole = dataOf(edge).label;
  if (typeof whole === "string") return whole;
  const text: unknown = (first.attrs as Record<string, Record<string, unknown>> | undefined)?.label?.text;
  return typeof text === "string" ? text : "";
}
