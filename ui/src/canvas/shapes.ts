// The node shapes of the canvas, a rectangle with a title and its variants. Texts are SVG text
// elements only, so nothing a document holds is ever read as markup.
import { Config, Graph, Node } from "@antv/x6";
import { shareParsedPorts } from "./library-shortcuts.ts";
import { rowShapeAttrs, type RowShape } from "./styles.ts";

const ROW_SHAPES: readonly RowShape[] = ["field-card", "field-projection", "known-show", "known-prefill"];

// Takes the place of X6's rectangle. That one also carries a look for every "text" and "rect"
// element, which each cell here overrides with its own: copying it into every new cell and
// applying it to every drawing cost about as much as the cell's own look.
const Rect = Node.define({
  markup: [
    { tagName: "rect", selector: "body" },
    { tagName: "text", selector: "label" },
  ],
  attrs: {
    body: { refWidth: "100%", refHeight: "100%" },
    label: { refX: 0.5, refY: 0.5, textAnchor: "middle", textVerticalAnchor: "middle" },
  },
});

export function registerCanvasShapes(): void {
  // Every look on this canvas names the parts of a cell's markup, never a CSS selector. With
  // selectors on, the library took a node's ports off the page and drew them anew at every change
  // of its look, so that no selector could match them: a select or a rename drew the ports again.
  Config.useCSSSelector = false;
  shareParsedPorts(Rect);
  Graph.registerNode("rect", Rect, true);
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
  // A role chip is drawn as the rectangle is, under a name of its own.
  Graph.registerNode("role-chip", { inherit: "rect" }, true);
}
