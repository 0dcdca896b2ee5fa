import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { JsonObject } from "./json.ts";
import {
  fixSystemRoles,
  isPublishLabel,
  isPublishStep,
  isUnpublishLabel,
  isUnpublishStep,
  pruneRoles,
  roleInitials,
  setFormRole,
  touchRole,
} from "./roles.ts";

// The table the kernel's tests read too, so both sides classify labels alike.
const labelCases = JSON.parse(
  readFileSync(new URL("../../../definition-kernel/tests/data/form_box_labels.json", import.meta.url), "utf8"),
) as { label: string | null; publish: boolean; unpublish: boolean }[];

describe("step kinds", () => {
  it("classify labels exactly as the engine does", () => {
    expect(labelCases.length).toBeGreaterThan(0);
    for (const row of labelCases) {
      expect([isPublishLabel(row.label), isUnpublishLabel(row.label)], JSON.stringify(row.label)).toEqual([
        row.publish,
        row.unpublish,
      ]);
    }
  });

  it.each([
    [{ label: "  publish  " }, "publish"],
    [{ label: "publish", unpublish: true }, "unpublish"],
    [{ label: "Unpublish old offer", role: "System" }, "unpublish"],
    [{ role: " System " }, "publish"],
    [{ role: "System (Unpublish)", label: "Publish", publish: true }, "unpublish"],
    [{ publish: true }, "publish"],
    [{ publish: "true", label: "Review" }, "form"],
  ])("%o is a %s step", (step, kind) => {
    const actual = isPublishStep(step) ? "publish" : isUnpublishStep(step) ? "unpublish" : "form";
    expect(actual).toBe(kind);
  });
});

const box = (id: string, role?: string, extra: object = {}) => ({
  op: "collect-fields",
  id,
  ...(role !== undefined ? { role } : {}),
  ...extra,
});

describe("pruneRoles", () => {
  it("drops leftovers of typing a longer name and keeps unused roles", () => {
    const guide = { roles: ["Buy", "Buyer", "Seller"], steps: [box("a", "Buyer")] };
    expect(pruneRoles(guide).roles).toEqual(["Buyer", "Seller"]);
  });

  it("keeps only the last five unused roles, then appends used roles not listed", () => {
    const guide = { roles: ["u1", "u2", "u3", "u4", "u5", "u6", "u7", "Used"], steps: [box("a", "Used"), box("b", " New ")] };
    expect(pruneRoles(guide).roles).toEqual(["u3", "u4", "u5", "u6", "u7", "Used", "New"]);
  });

  it("drops incompatible pairs of unlisted roles and of one role with itself", () => {
    const guide = {
      roles: ["A", "B"],
      steps: [box("a", "A"), box("b", "B")],
      incompatibleRoles: [{ a: "A", b: " B " }, { a: "A", b: "Gone" }, { a: "B", b: "B" }],
    };
    expect(pruneRoles(guide).incompatibleRoles).toEqual([{ a: "A", b: " B " }]);
    const alone = pruneRoles({ roles: ["A"], steps: [box("a", "A")], incompatibleRoles: [{ a: "A", b: "A" }] });
    expect(alone).not.toHaveProperty("incompatibleRoles");
  });

  it("returns the very guide when nothing changes", () => {
    const guide = { roles: ["A", "Spare"], steps: [box("a", "A")] };
    expect(pruneRoles(guide)).toBe(guide);
  });
});

describe("touchRole and setFormRole", () => {
  it("moves a touched role to the end and always returns a new guide", () => {
    const guide = { roles: ["Seller", "Buyer"], steps: [box("a", "Seller"), box("b", "Buyer")] };
    expect(touchRole(guide, "Seller").roles).toEqual(["Buyer", "Seller"]);
    const same = { roles: ["A"], steps: [box("a", "A")] };
    const touched = touchRole(same, "  ");
    expect(touched).not.toBe(same);
    expect(touched).toEqual(same);
  });

  it("refuses a system role on a FormBox that needs a human choice", () => {
    const guide: JsonObject = {
      roles: ["Starter"],
      steps: [box("p", "Starter", { label: "Publish" }), box("x"), box("y")],
      edges: [
        { from: "p", to: "x", kind: "choice" },
        { from: "p", to: "y", kind: "choice" },
      ],
    };
    expect(setFormRole(guide, "p", " System ")).toBe(guide);
    expect(setFormRole(guide, "x", "System")).toBe(guide);
    const reviewed = setFormRole(guide, "x", " Reviewer ");
    expect(reviewed.steps).toContainEqual(box("x", "Reviewer"));
    expect(reviewed.roles).toEqual(["Starter", "Reviewer"]);
  });
});

describe("fixSystemRoles", () => {
  const edges = [
    { from: "p", to: "x", kind: "choice" },
    { from: "p", to: "y", kind: "choice" },
  ];
  it("gives a Publish step that needs a human choice the first human role", () => {
    const guide = {
      roles: ["System", "Clerk"],
      steps: [box("p", "System", { label: "Publish", chooseMin: 1, chooseMax: 2 }), box("x", "Clerk"), box("y", "Clerk")],
      edges,
    };
    const fixed = fixSystemRoles(guide);
    expect((fixed.steps as JsonObject[])[0]?.role).toBe("Clerk");
  });

  it("leaves a system step with only Always paths alone", () => {
    const guide = {
      roles: ["Clerk"],
      steps: [box("p", "System", { label: "Publish" }), box("x"), box("y")],
      edges: edges.map((e) => ({ ...e, kind: "always" })),
    };
    expect(fixSystemRoles(guide)).toBe(guide);
  });
});

describe("roleInitials", () => {
  it.each([
    [undefined, "St"],
    ["   ", "St"],
    ["System", "SYS"],
    ["Sales rep", "Sr"],
    ["ops/field team", "of"],
    ["night_shift-lead", "ns"],
    ["System (Unpublish)", "S("],
    ["Ö", "Ö"],
    ["😀x", "😀x"],
  ])("of %o is %s", (role, initials) => {
    expect(roleInitials(role)).toBe(initials);
  });
});
