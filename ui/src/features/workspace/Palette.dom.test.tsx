import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import type { JsonObject } from "../../bridge/records.ts";
import { Palette } from "./Palette.tsx";

afterEach(cleanup);

const guide = (forms: number): JsonObject => ({
  id: "@a/t@1.0.0",
  fields: [],
  flowGuides: [{ id: "main", steps: Array.from({ length: forms }, (_, i) => ({ op: "collect-fields", id: `f${i}`, label: `Form ${i}`, fields: [] })), edges: [] }],
});

const palette = (document: JsonObject) => (
  <Palette document={document} selectedFormId={null} selectedFieldId={null} onSelectForm={() => {}} onSelectField={() => {}} />
);

// The web view keeps a scroll position that its content no longer reaches; the sizes here are the
// ones it reports, as this DOM lays nothing out.
test("a scrolled palette whose chips shrink under an edit comes back to its end", () => {
  const view = render(palette(guide(50)));
  const box = document.querySelector<HTMLElement>(".palette")!;
  let content = 400;
  Object.defineProperty(box, "scrollHeight", { get: () => content });
  Object.defineProperty(box, "clientHeight", { get: () => 90 });
  box.scrollTop = 300;
  fireEvent.scroll(box);
  content = 150;
  view.rerender(palette(guide(20)));
  expect(box.scrollTop).toBe(60);
});
