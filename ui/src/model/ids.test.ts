import { afterEach, describe, expect, it, vi } from "vitest";
import { newUuid } from "./ids.ts";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("newUuid", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("builds a version 4 UUID from random bytes where randomUUID is missing", () => {
    const getRandomValues = <T extends ArrayBufferView>(bytes: T) => {
      new Uint8Array(bytes.buffer).fill(0xff);
      return bytes;
    };
    vi.stubGlobal("crypto", { getRandomValues });
    expect(newUuid()).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
  });

  it("uses the page's randomUUID where there is one", () => {
    expect(newUuid()).toMatch(UUID_V4);
    expect(newUuid()).not.toBe(newUuid());
  });
});
