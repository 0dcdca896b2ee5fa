import { describe, expect, it } from "vitest";
import {
  applySelectionChange,
  applySelectionChanges,
  NO_SELECTION,
  selectBadgeChanges,
  selectFieldChanges,
  selectFormChanges,
  selectRoleChanges,
  type Selection,
} from "./selection.ts";

const everything: Selection = { form: "F", field: "x", outBadge: "F", inBadge: null, role: null };
const roleOnly: Selection = { ...NO_SELECTION, role: "Buyer" };

describe("one slot change", () => {
  it.each([
    ["a form clears the role", roleOnly, { slot: "form", value: "A" }, { ...NO_SELECTION, form: "A" }],
    ["a field clears the role and keeps the form", { ...roleOnly, form: "A" }, { slot: "field", value: "x" }, { ...NO_SELECTION, form: "A", field: "x" }],
    ["an incoming badge clears the outgoing one", everything, { slot: "inBadge", value: "F" }, { ...everything, outBadge: null, inBadge: "F" }],
    ["a role clears everything else", everything, { slot: "role", value: "Buyer" }, roleOnly],
    ["clearing a slot touches no other", everything, { slot: "outBadge", value: null }, { ...everything, outBadge: null }],
  ] as const)("%s", (_name, from, change, expected) => {
    expect(applySelectionChange(from, change)).toEqual(expected);
  });
});

describe("a gesture's changes, applied one by one as the host hears them", () => {
  it.each([
    ["a form", selectFormChanges("A"), { ...NO_SELECTION, form: "A" }],
    ["a field with its form", selectFieldChanges("y", "B"), { ...NO_SELECTION, form: "B", field: "y" }],
    ["an outgoing badge selects its form too", selectBadgeChanges("outBadge", "B"), { ...NO_SELECTION, form: "B", outBadge: "B" }],
    ["an incoming badge selects its form too", selectBadgeChanges("inBadge", "B"), { ...NO_SELECTION, form: "B", inBadge: "B" }],
    ["a role", selectRoleChanges("Buyer"), roleOnly],
  ] as const)("%s", (_name, changes, expected) => {
    for (const from of [everything, roleOnly, NO_SELECTION]) expect(applySelectionChanges(from, changes)).toEqual(expected);
  });

  it("a field whose form is unknown keeps the form selected before", () => {
    expect(applySelectionChanges(everything, selectFieldChanges("y", undefined))).toEqual({ ...NO_SELECTION, form: "F", field: "y" });
  });
});
