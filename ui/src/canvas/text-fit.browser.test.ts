import { afterEach, expect, test } from "vitest";
import { textFitter, type TextFont } from "./text-fit.ts";
import { makeTestGraph } from "./test-graph.ts";

let env: ReturnType<typeof makeTestGraph> | undefined;
afterEach(() => {
  env?.dispose();
  env = undefined;
});

test("a text is drawn whole exactly when its measured width fits, at widths on either side of it", () => {
  env = makeTestGraph();
  const fitter = textFitter(env.graph);
  const fonts: TextFont[] = [
    { size: 13, weight: 600, family: "Arial, helvetica, sans-serif" },
    { size: 12, family: "inherit" },
    { size: 11, weight: 800, family: "inherit" },
  ];
  // Wide letters, kerning pairs, ligatures, accents, and scripts that are shaped or drawn wide.
  const texts = ["Form 12", "WWWWMMMM@@", "AVAVAV To Ty Yo", "office affinity fl", "Ünïcødé façade ÆØÅ ǅ", "مرحبا بالعالم", "漢字の名前です", "e\u0301e\u0301e\u0301"];
  for (const font of fonts) {
    for (const text of texts) {
      const measured = fitter.width(text, font);
      for (const width of [measured - 0.5, measured, measured + 0.5, measured * 1.1 + 2]) {
        const fitted = fitter.fit(text, font, width);
        expect(fitted === text, `${text} at ${width} of ${measured}`).toBe(measured <= width);
        expect(fitter.width(fitted, font)).toBeLessThanOrEqual(width);
      }
    }
  }
});
