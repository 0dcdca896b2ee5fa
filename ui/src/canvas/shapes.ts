// The five node shapes of the canvas, as variants of X6's rectangle. Texts are SVG text elements
// only, so nothing a document holds is ever read as markup.
import { Graph } from "@antv/x6";
import { rowShapeAttrs, type RowShape } from "./styles.ts";

const ROW_SHAPES: readonly RowShape[] = ["field-card", "field-projection", "known-show", "known-prefill"];

export function registerCanvasShapes(): void {
  for (const shape of ROW_SHAPES) {
    Graph.registerNode(
      shape,
      {
        inherit: "rect",
        markup: [
          { tagName: "rect", selector: "body" },
          { tagName: "text", selector: "label" },
          { tagName: "text", selector: "typeLabel" },
        ],
        attrs: rowShapeAttrs(shape),
      },
      true,
    );
  }
  Graph.registerNode(
    "role-chip",
    {
      inherit: "rect",
      markup: [
        { tagName: "rect", selector: "body" },
        { tagName: "text", selector: "label" },
      ],
      attrs: {
        body: { refWidth: "100%", refHeight: "100%" },
        label: { refX: 0.5, refY: 0.5, textAnchor: "middle", textVerticalAnchor: "middle" },
      },
    },
    true,
  );
}
