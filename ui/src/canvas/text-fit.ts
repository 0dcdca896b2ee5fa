// Texts drawn on the canvas are cut to the width of their shape with "…". Laying out a long text in
// SVG costs time in proportion to its length, so a pasted name of a million characters would
// otherwise freeze the page; cut this way it costs what a short one does.
import type { Graph } from "@antv/x6";
import { ELLIPSIS, leadingChars } from "../model/text.ts";
import { canvasCache } from "./canvas-state.ts";

/** No drawn line holds more characters than this, whatever the width. */
export const MAX_DRAWN_CHARS = 200;
const CACHE_LIMIT = 4096;

export interface TextFont {
  size: number;
  weight?: number;
  /** A CSS font family; "inherit" takes the page's font at the canvas. */
  family: string;
}

type Measure = (text: string, font: string) => number;

function canvasMeasure(): Measure | undefined {
  const context = typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
  if (!context) return undefined;
  // Reading the context's font back costs as much as a measure; the last one set is known here.
  let current = "";
  return (text, font) => {
    if (current !== font) context.font = current = font;
    return context.measureText(text).width;
  };
}

// Without a drawing context (a document-less test run) widths are estimated generously.
const estimate: Measure = (text, font) => text.length * 0.62 * Number.parseFloat(font.split(" ")[1] ?? "12");

/**
 * Characters drawn one glyph each, with no shaping that joins or reorders them: a line of these is
 * as wide as its characters' widths together, give or take kerning, which narrows more than widens.
 */
const SIMPLE = /^[\u0020-\u007e\u00a0-\u024f]*$/;
/** What kerning may add to a line of simple characters, as a share of its width and in pixels. */
const KERNING_SHARE = 0.02;
const KERNING_PX = 1;

/** Cuts texts to widths for one canvas, remembering each answer. */
export class TextFitter {
  private readonly fitted = new Map<string, string>();
  // The width of each simple character by font: most texts fit, which these tell without measuring.
  private readonly charWidths = new Map<string, Map<string, number>>();
  private readonly widths = new Map<string, number>();
  private readonly measure: Measure;
  private pageFont: string | undefined;

  constructor(private readonly container: HTMLElement | undefined) {
    this.measure = canvasMeasure() ?? estimate;
  }

  /** The first line of `text`, cut to `width` with "…" (also when further lines follow). */
  fit(text: string, font: TextFont, width: number): string {
    if (text === "") return "";
    const newline = text.indexOf("\n");
    const line = newline < 0 ? text : text.slice(0, newline);
    const head = leadingChars(line, MAX_DRAWN_CHARS);
    const cut = head.length < line.length || newline >= 0;
    const css = this.css(font);
    const key = `${css}|${width}|${cut ? "cut" : "whole"}|${head}`;
    const known = this.fitted.get(key);
    if (known !== undefined) return known;
    const result = !cut && (this.surelyFits(head, css, width) || this.measure(head, css) <= width) ? head : this.cutToWidth(head, css, width);
    if (this.fitted.size >= CACHE_LIMIT) this.fitted.clear();
    this.fitted.set(key, result);
    return result;
  }

  /** The drawn width of a text. */
  width(text: string, font: TextFont): number {
    if (text === "") return 0;
    const css = this.css(font);
    const key = `${css}|${text}`;
    const known = this.widths.get(key);
    if (known !== undefined) return known;
    const width = this.measure(text, css);
    if (this.widths.size >= CACHE_LIMIT) this.widths.clear();
    this.widths.set(key, width);
    return width;
  }

  /** True when `text` is sure to fit `width` by its characters' widths alone; false when unsure. */
  private surelyFits(text: string, css: string, width: number): boolean {
    if (!SIMPLE.test(text)) return false;
    let widths = this.charWidths.get(css);
    if (!widths) this.charWidths.set(css, (widths = new Map()));
    let sum = 0;
    for (const char of text) {
      let w = widths.get(char);
      if (w === undefined) widths.set(char, (w = this.measure(char, css)));
      sum += w;
    }
    return sum * (1 + KERNING_SHARE) + KERNING_PX <= width;
  }

  /** The longest start of `text` that fits `width` together with the ellipsis. */
  private cutToWidth(text: string, css: string, width: number): string {
    const chars = Array.from(text);
    let low = 0;
    let high = chars.length;
    while (low < high) {
      const mid = Math.ceil((low + high) / 2);
      if (this.measure(chars.slice(0, mid).join("") + ELLIPSIS, css) <= width) low = mid;
      else high = mid - 1;
    }
    return chars.slice(0, low).join("").trimEnd() + ELLIPSIS;
  }

  private css(font: TextFont): string {
    return `${font.weight ?? 400} ${font.size}px ${font.family === "inherit" ? this.inheritedFont() : font.family}`;
  }

  private inheritedFont(): string {
    if (this.pageFont === undefined) {
      const family = this.container && typeof getComputedStyle === "function" ? getComputedStyle(this.container).fontFamily : "";
      this.pageFont = family || "sans-serif";
    }
    return this.pageFont;
  }
}

/** The text fitter of a graph; it ends with the graph. */
export function textFitter(graph: Graph): TextFitter {
  return canvasCache(graph, "text-fitter", () => new TextFitter(graph.container));
}
