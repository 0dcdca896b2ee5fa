import { describe, expect, it } from "vitest";
import { publishStatus, saveLocalStatus, unpublishStatus, validateStatus } from "./status-texts.ts";

const hash = "0123456789abcdef".repeat(4);

describe("workspace status texts", () => {
  it.each([
    [{ ok: true, errors: [], guideIssues: [], contentHash: hash }, "Valid · hash 0123456789ab…"],
    [{ ok: true, errors: [], guideIssues: ["steps[0]: FormBox 'a' has no role", "b: c"], contentHash: hash }, "Valid · hash 0123456789ab…\nGuide: steps[0]: FormBox 'a' has no role; b: c"],
    [{ ok: false, errors: ["invalid type: number, expected `string`", "x"], guideIssues: [], contentHash: hash }, "Errors: invalid type: number, expected `text`; x"],
  ])("validate %#", (result, status) => {
    expect(validateStatus(result)).toBe(status);
  });

  it("save local names verification, a version bump and the Orvane export", () => {
    const base = { id: "@a/b@1.0.1", contentHash: hash, missingDeps: [], guideIssues: [] };
    expect(saveLocalStatus({ ...base, technicallyVerified: true, orvaneExportPath: null, bumpedFrom: null })).toBe(
      "Saved local package @a/b@1.0.1 · hash 0123456789ab… · verified\nOrvane: not exported (set TARNIVO_DEFINITIONS_DIR or run from monorepo)",
    );
    expect(saveLocalStatus({ ...base, technicallyVerified: false, orvaneExportPath: "/o/b.json", bumpedFrom: "@a/b@1.0.0" })).toBe(
      "Saved local package @a/b@1.0.1 · hash 0123456789ab… · missing deps\nVersion bumped @a/b@1.0.0 → @a/b@1.0.1\nOrvane: /o/b.json",
    );
  });

  it("registry texts", () => {
    expect(publishStatus({ id: "@a/b@1.0.0", contentHash: hash, technicallyVerified: true, alreadyPresent: true })).toBe(
      "Published @a/b@1.0.0 to registry · hash 0123456789ab… · verified · already on list",
    );
    expect(publishStatus({ id: "@a/b@1.0.0", contentHash: "", technicallyVerified: false, alreadyPresent: false })).toBe(
      "Published @a/b@1.0.0 to registry",
    );
    expect(unpublishStatus({ id: "@a/b@1.0.0", unpublished: true })).toBe("Unpublished @a/b@1.0.0 from registry list (bytes retained)");
    expect(unpublishStatus({ id: "@a/b@1.0.0", unpublished: false })).toBe("@a/b@1.0.0 was already off the published list");
  });
});
