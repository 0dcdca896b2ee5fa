import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeClient } from "../../bridge/fake-client.ts";
import { SettingsDialog } from "./SettingsDialog.tsx";

afterEach(cleanup);

const envSettings = { registryUrl: "https://registry.tarnivo.example", registryPublishToken: "env-token", tokenConfigured: true };

function openDialog(props: { requireToken?: boolean; loadNotices?: () => Promise<string> } = {}) {
  const fake = fakeClient();
  const closed: number[] = [];
  const view = render(
    <SettingsDialog client={fake.client} open onClose={() => closed.push(1)} title={props.requireToken ? "Registry publish token" : "Settings"} {...props} />,
  );
  return { fake, closed, view };
}

const tokenField = () => screen.getByLabelText("Registry publish token", { selector: "input" }) as HTMLInputElement;
const urlField = () => screen.getByLabelText("Registry URL") as HTMLInputElement;

describe("settings dialog", () => {
  it("sends null for fields that still hold the loaded values, and a text only for a changed field", async () => {
    const { fake, closed } = openDialog();
    await act(async () => fake.answer("get_veldric_settings", envSettings));
    expect(tokenField().value).toBe("env-token");
    expect(document.activeElement).toBe(tokenField());

    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(fake.next("set_veldric_settings").args).toEqual({ registryPublishToken: null, registryUrl: null });
    await act(async () => fake.answer("set_veldric_settings", envSettings));
    expect(closed).toEqual([1]);
  });

  it("sends an edited token and a trimmed URL, and stays open with the error when saving fails", async () => {
    const { fake, closed } = openDialog();
    await act(async () => fake.answer("get_veldric_settings", envSettings));
    fireEvent.change(tokenField(), { target: { value: "" } });
    fireEvent.change(urlField(), { target: { value: "  http://127.0.0.1:8080  " } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(fake.next("set_veldric_settings").args).toEqual({ registryPublishToken: "", registryUrl: "http://127.0.0.1:8080" });
    await act(async () => fake.fail("set_veldric_settings", "could not write settings.json"));
    expect(screen.getByText("could not write settings.json")).toBeTruthy();
    expect(closed).toEqual([]);
  });

  it("cannot save before the settings have been read", async () => {
    const { fake } = openDialog();
    expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(tokenField(), { key: "Enter" });
    expect(fake.count("set_veldric_settings")).toBe(0);
  });

  it("the token prompt has no way out but a saved non-empty token", async () => {
    const { fake, closed, view } = openDialog({ requireToken: true });
    await act(async () => fake.answer("get_veldric_settings", { ...envSettings, registryPublishToken: "", tokenConfigured: false }));
    for (const name of ["Close settings", "Cancel", "Open source licenses"]) {
      expect(screen.queryByRole("button", { name })).toBeNull();
    }
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    fireEvent.mouseDown(view.container.querySelector(".settings-backdrop")!);
    fireEvent.keyDown(tokenField(), { key: "Enter" });
    expect(screen.getByText("Registry publish token is required.")).toBeTruthy();
    expect(fake.count("set_veldric_settings")).toBe(0);

    fireEvent.change(tokenField(), { target: { value: " t0k " } });
    fireEvent.keyDown(tokenField(), { key: "Enter" });
    expect(fake.next("set_veldric_settings").args).toEqual({ registryPublishToken: "t0k", registryUrl: null });
    await act(async () => fake.answer("set_veldric_settings", envSettings));
    expect(closed).toEqual([1]);
  });

  it("the ordinary dialog closes on a backdrop press but not on Escape", async () => {
    const { fake, closed, view } = openDialog();
    await act(async () => fake.answer("get_veldric_settings", envSettings));
    fireEvent.keyDown(tokenField(), { key: "Escape" });
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(closed).toEqual([]);
    fireEvent.mouseDown(view.container.querySelector(".settings-backdrop")!);
    expect(closed).toEqual([1]);
  });

  it("reopening reads the stored settings again instead of showing what was typed", async () => {
    const fake = fakeClient();
    const view = render(<SettingsDialog client={fake.client} open onClose={() => undefined} />);
    await act(async () => fake.answer("get_veldric_settings", envSettings));
    fireEvent.change(tokenField(), { target: { value: "typed" } });
    view.rerender(<SettingsDialog client={fake.client} open={false} onClose={() => undefined} />);
    view.rerender(<SettingsDialog client={fake.client} open onClose={() => undefined} />);
    await act(async () => fake.answer("get_veldric_settings", envSettings));
    expect(tokenField().value).toBe("env-token");
  });

  it("loads the licence text once, and drops a text that arrives after the view was left", async () => {
    let loads = 0;
    const resolvers: ((text: string) => void)[] = [];
    const loadNotices = () => {
      loads += 1;
      return new Promise<string>((resolve) => resolvers.push(resolve));
    };
    const { fake } = openDialog({ loadNotices });
    await act(async () => fake.answer("get_veldric_settings", envSettings));

    fireEvent.click(screen.getByRole("button", { name: "Open source licenses" }));
    expect(screen.getByText("Loading…")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back to settings" }));
    await act(async () => resolvers[0]?.("too late"));
    fireEvent.click(screen.getByRole("button", { name: "Open source licenses" }));
    expect(screen.getByText("Loading…")).toBeTruthy();
    await act(async () => resolvers[1]?.("# Third-party notices"));
    expect(screen.getByText("# Third-party notices")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Back to settings" }));
    fireEvent.click(screen.getByRole("button", { name: "Open source licenses" }));
    expect(screen.getByText("# Third-party notices")).toBeTruthy();
    expect(loads).toBe(2);
  });
});
