import { describe, expect, it } from "vitest";
import { settingsToSave } from "./settings-save.ts";

const loaded = { registryPublishToken: "env-token", registryUrl: "https://registry.tarnivo.example" };

describe("what a settings save sends", () => {
  it.each([
    ["untouched fields", "env-token", "https://registry.tarnivo.example", null, null],
    ["spaces around unchanged values", " env-token ", " https://registry.tarnivo.example ", null, null],
    ["a new token", "t0k", "https://registry.tarnivo.example", "t0k", null],
    ["an emptied token", "", "https://registry.tarnivo.example", "", null],
    ["a new URL with spaces", "env-token", "  http://127.0.0.1:9/  ", null, "http://127.0.0.1:9/"],
    ["an emptied URL", "env-token", "", null, ""],
  ])("%s", (_name, token, url, sentToken, sentUrl) => {
    expect(settingsToSave({ token, url }, loaded, false)).toEqual({
      send: { registryPublishToken: sentToken, registryUrl: sentUrl },
    });
  });

  it("the token prompt always sends the typed token and refuses a blank one", () => {
    expect(settingsToSave({ token: " env-token ", url: loaded.registryUrl }, loaded, true)).toEqual({
      send: { registryPublishToken: "env-token", registryUrl: null },
    });
    expect(settingsToSave({ token: "   ", url: "" }, loaded, true)).toEqual({
      error: "Registry publish token is required.",
    });
  });
});
