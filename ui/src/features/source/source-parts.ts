// The Source view's text in parts of whole lines. The page lays out only the parts in or near view
// (the stylesheet has each skipped while out of sight), where one block of the JSON of a guide of a
// thousand forms, some 25,000 lines, took WebKit 0.4 s to lay out at every switch to the view.

export const LINES_PER_PART = 200;

export interface SourcePart {
  /** Whole lines; each part but the last ends with its line break, so the parts make the text. */
  text: string;
  lines: number;
}

export function sourceParts(text: string, linesPerPart = LINES_PER_PART): SourcePart[] {
  const parts: SourcePart[] = [];
  let start = 0;
  while (start < text.length) {
    let end = start;
    let lines = 0;
    while (lines < linesPerPart && end < text.length) {
      const lineBreak = text.indexOf("\n", end);
      end = lineBreak === -1 ? text.length : lineBreak + 1;
      lines++;
    }
    parts.push({ text: text.slice(start, end), lines });
    start = end;
  }
  return parts;
}
