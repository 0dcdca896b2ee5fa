// The stylesheet's font stacks name families of several systems, and WebKit looks a family up again
// for every size and weight it lays text out in: each family the machine lacks costs a whole
// fontconfig match every time, which made the page's first layout several times slower than its
// content needs. A family that is missing is skipped when text is drawn anyway, so a stack of only
// the families present draws the same text. At start the page tests each family once and narrows
// its stack tokens to those.

// Generic families always resolve; system-ui and ui-monospace are tested like names, as WebKit may
// map them to nothing on this machine.
const GENERIC = new Set(["serif", "sans-serif", "monospace", "cursive", "fantasy", "math", "emoji", "fangsong"]);

export const FONT_TOKENS = ["--font", "--mono"] as const;

/** The families of a stack, in order, as written (quotes kept). */
export function familiesOf(stack: string): string[] {
  return (stack.match(/"[^"]*"|'[^']*'|[^,]+/g) ?? []).map((family) => family.trim()).filter((family) => family !== "");
}

/** The stack without the families for which `present` is false; the very text when none is dropped. */
export function narrowStack(stack: string, present: (family: string) => boolean): string {
  const families = familiesOf(stack);
  const kept = families.filter((family) => GENERIC.has(family.toLowerCase()) || present(family));
  return kept.length === families.length || kept.length === 0 ? stack : kept.join(", ");
}

// A family is present when text set in it, falling back to a generic family, measures differently
// from the generic family alone; two generics of different widths catch a family that matches one.
function measuredPresence(): (family: string) => boolean {
  const context = document.createElement("canvas").getContext("2d");
  if (!context) return () => true;
  const sample = "mmmmmmmmmmlli WQ@#0";
  const width = (font: string) => {
    context.font = `72px ${font}`;
    return context.measureText(sample).width;
  };
  const baselines = ["monospace", "serif"].map((generic) => [generic, width(generic)] as const);
  return (family) => baselines.some(([generic, alone]) => width(`${family}, ${generic}`) !== alone);
}

/** Narrows the element's font stack tokens to the families the page can use. */
export function narrowFontStacks(root: HTMLElement, present: (family: string) => boolean = measuredPresence()): void {
  const style = getComputedStyle(root);
  for (const token of FONT_TOKENS) {
    const stack = style.getPropertyValue(token).trim();
    if (stack === "") continue;
    const narrowed = narrowStack(stack, present);
    if (narrowed !== stack) root.style.setProperty(token, narrowed);
  }
}
