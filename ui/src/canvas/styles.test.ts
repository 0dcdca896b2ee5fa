import { expect, test } from "vitest";
import { dedupeFlowGraphFields } from "./dedupe-fields.ts";
import { stripPrefix } from "./cell-ids.ts";
import { edgeStyle, fieldCardStyle, formStyle, roleChipStyle } from "./styles.ts";

test("an optional field card stays dashed when selected; a required one is solid", () => {
  expect(fieldCardStyle(false, true)).toMatchObject({ strokeDasharray: "6 4", stroke: "#b8326e", strokeWidth: 2 });
  expect(fieldCardStyle(true, false)).toMatchObject({ strokeDasharray: "none", stroke: "#a89080", strokeWidth: 1 });
});

test("a selected form outweighs the Publish look", () => {
  expect(formStyle(true, true)).toMatchObject({ fill: "#f8e6ef", stroke: "#b8326e", strokeWidth: 2.5 });
  expect(formStyle(false, true)).toMatchObject({ fill: "#efece6", stroke: "#6b6560", strokeWidth: 1.5 });
});

test("choice edges are dashed, always edges solid", () => {
  expect(edgeStyle("choice").line!.strokeDasharray).toBe("6 4");
  expect(edgeStyle("always").line!.strokeDasharray).toBe("none");
});

test.each([
  ["Case Worker", false, "none", false, "CW", "default"],
  ["Case Worker", true, "none", false, "Case Worker", "pointer"],
  ["System", false, "peer", false, "SYS", "default"],
  ["", true, "primary", false, "Starter", "pointer"],
  ["Buyer", true, "none", true, "", "default"],
] as const)("role chip of %j (expanded %s, %s, editing %s) reads %j", (role, expanded, mode, editing, text, cursor) => {
  const attrs = roleChipStyle(role, expanded, mode, editing);
  expect(attrs.label).toMatchObject({ text, cursor });
});

test("a role chip that is not clickable never offers the pointer", () => {
  expect(roleChipStyle("Buyer", true, "none", false, false).body!.cursor).toBe("default");
});

test("cell ids lose their load prefix, other ids stay", () => {
  expect(stripPrefix("gm3x1:field:a:b")).toBe("field:a:b");
  expect(stripPrefix("field:a")).toBe("field:a");
});

test("a field inside a form wins over the same field loose, whichever comes first", () => {
  const inForm = { id: "field:f", kind: "field" as const, label: "f", parentId: "A", x: 12, y: 36 };
  const loose = { ...inForm, parentId: undefined, x: 500, y: 500 };
  expect(dedupeFlowGraphFields({ nodes: [loose, inForm], edges: [] }).nodes).toEqual([inForm]);
  expect(dedupeFlowGraphFields({ nodes: [inForm, loose], edges: [] }).nodes).toEqual([inForm]);
});
