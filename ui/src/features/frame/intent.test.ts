import { describe, expect, it } from "vitest";
import { intentBanner, parseIntent } from "./intent.ts";

describe("intent URLs", () => {
  it.each([
    ["veldric://definition/open?id=abc&problemId=p1", "Open definition abc (problem p1)"],
    ["veldric://definition/open?id=abc", "Open definition abc"],
    ["veldric://definition/anything?id=x", "Open definition x"],
    ["veldric:definition/open?id=x", "Open definition x"],
    ["veldric://analytics/simulate?definitionDraftId=d1", "Simulate draft d1 (hypothetical) — reserved"],
    ["veldric://analytics/simulate?definitionDraftId=d1&mode=live", "Simulate draft d1 (live) — reserved"],
    ["veldric://analytics?definitionDraftId=d", "Simulate draft d (hypothetical) — reserved"],
    ["veldric://x/analytics/simulate?definitionDraftId=d", "Simulate draft d (hypothetical) — reserved"],
    ["veldric://definition/open", "Unrecognized intent: veldric://definition/open"],
    ["veldric://definition/open?id=", "Unrecognized intent: veldric://definition/open?id="],
    ["veldric://analytics/simulate?definitionDraftId=", "Unrecognized intent: veldric://analytics/simulate?definitionDraftId="],
    ["https://definition/open?id=x", "Unrecognized intent: https://definition/open?id=x"],
    ["veldric://other/thing?id=x", "Unrecognized intent: veldric://other/thing?id=x"],
    ["not a url", "Unrecognized intent: not a url"],
  ])("%s reads as %s", (text, banner) => {
    expect(intentBanner(text, parseIntent(text))).toBe(banner);
  });

  it("keeps the dataset id and problem id only when given", () => {
    expect(parseIntent("veldric://analytics/simulate?definitionDraftId=d&datasetId=ds")).toEqual({
      kind: "analytics/simulate",
      definitionDraftId: "d",
      datasetId: "ds",
      mode: "hypothetical",
    });
    expect(parseIntent("veldric://definition/open?id=a")).toEqual({ kind: "definition/open", id: "a" });
  });
});
