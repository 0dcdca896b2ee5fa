import { describe, expect, it } from "vitest";
import { createCommandClient } from "./command-client.ts";

describe("command client", () => {
  it("sends canonical_hash with the document and returns the bridge's promise unchanged", async () => {
    const calls: unknown[] = [];
    const answer = Promise.resolve("ab".repeat(32));
    const client = createCommandClient((command, args) => {
      calls.push([command, args]);
      return answer;
    });
    const result = client.canonicalHash(null);
    expect(result).toBe(answer);
    await expect(result).resolves.toBe("ab".repeat(32));
    expect(calls).toEqual([["canonical_hash", { document: null }]]);
  });

  it("passes a rejection through as the error text", async () => {
    const client = createCommandClient(() => Promise.reject("invalid type: null, expected a map"));
    await expect(client.canonicalHash(null)).rejects.toBe("invalid type: null, expected a map");
  });

  it("rejects every call when the page has no bridge", async () => {
    await expect(createCommandClient().canonicalHash({})).rejects.toBe("the command bridge is not available");
  });
});
