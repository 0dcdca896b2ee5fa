import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeClient } from "../../bridge/fake-client.ts";
import { AppFrame } from "./AppFrame.tsx";
import { Root } from "./Root.tsx";

afterEach(cleanup);

function frame() {
  const fake = fakeClient();
  const intents: string[] = [];
  render(
    <AppFrame client={fake.client} workspace="definition" onWorkspaceChange={() => undefined} onIntent={(t) => intents.push(t)} banner={null}>
      <p>content</p>
    </AppFrame>,
  );
  return { fake, intents };
}

const menuButton = () => screen.getByRole("button", { name: "Tarnivo Veldric menu" });

describe("application frame", () => {
  it("opens the brand menu, closes it on Escape or a press outside, and opens Settings from it", async () => {
    const { fake } = frame();
    fireEvent.keyDown(document, { key: "Escape" });
    fireEvent.click(menuButton());
    expect(menuButton().getAttribute("aria-expanded")).toBe("true");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.click(menuButton());
    fireEvent.mouseDown(screen.getByText("content"));
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.click(menuButton());
    fireEvent.click(screen.getByRole("menuitem", { name: "Settings…" }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeTruthy();
    expect(fake.count("get_veldric_settings")).toBe(2); // the start-up check and the dialog
  });

  it("asks for a token at start only when none is configured, and never when the read fails", async () => {
    const first = frame();
    await act(async () => first.fake.answer("get_veldric_settings", { registryUrl: "u", registryPublishToken: "", tokenConfigured: false }));
    expect(screen.getByRole("dialog", { name: "Registry publish token" })).toBeTruthy();
    cleanup();

    const second = frame();
    await act(async () => second.fake.fail("get_veldric_settings", "settings.json: expected value at line 1 column 1"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByText(/settings.json/)).toBeNull();
  });

  it("hands a trimmed intent to the handler, ignores a blank one, and clears the field every time", () => {
    const { intents } = frame();
    const field = screen.getByLabelText("Veldric intent URL") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.submit(field.form!);
    fireEvent.change(field, { target: { value: "  veldric://analytics?definitionDraftId=d  " } });
    fireEvent.submit(field.form!);
    expect(intents).toEqual(["veldric://analytics?definitionDraftId=d"]);
    expect(field.value).toBe("");
  });

  it("an intent switches the workspace and sets the banner; a foreign one only sets the banner", () => {
    const fake = fakeClient();
    render(<Root client={fake.client} />);
    const field = screen.getByLabelText("Veldric intent URL") as HTMLInputElement;
    const go = (text: string) => {
      fireEvent.change(field, { target: { value: text } });
      fireEvent.submit(field.form!);
    };
    go("veldric://analytics/simulate?definitionDraftId=d1");
    expect(screen.getByText("Simulate draft d1 (hypothetical) — reserved")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Analytics" }).getAttribute("aria-pressed")).toBe("true");

    go("veldric://definition/open");
    expect(screen.getByText("Unrecognized intent: veldric://definition/open")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Analytics" }).getAttribute("aria-pressed")).toBe("true");

    go("veldric://definition/open?id=abc&problemId=p1");
    expect(screen.getByText("Open definition abc (problem p1)")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Definition" }).getAttribute("aria-pressed")).toBe("true");
  });
});
