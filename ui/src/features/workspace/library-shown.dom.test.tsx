import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { fakeClient } from "../../bridge/fake-client.ts";
import { DefinitionWorkspace } from "./DefinitionWorkspace.tsx";
import { LIBRARY_SHOWN_MARK } from "./library-load.ts";

// When the canvas's script was fetched: how many Library marks the page held then.
const fetched = vi.hoisted(() => ({ marksThen: [] as number[] }));
vi.mock("../../canvas/index.ts", () => {
  fetched.marksThen.push(performance.getEntriesByName("library-shown", "mark").length);
  return { FlowGuideCanvas: () => <div className="canvas-host" aria-label="FlowGuide canvas" /> };
});

afterEach(cleanup);

const LISTS = ["list_builtins", "list_definition_packs", "list_local_packages", "list_drafts", "list_field_profiles"];
const canvasBusy = () => screen.getByLabelText("FlowGuide canvas").getAttribute("aria-busy") === "true";
const frames = (count: number) => act(async () => {
  for (let i = 0; i < count; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
});

it("fetches the canvas's script only once the Library has been painted with its lists, and marks that paint", async () => {
  const fake = fakeClient();
  render(<DefinitionWorkspace client={fake.client} />);
  await frames(3);
  expect(fetched.marksThen).toEqual([]);
  expect(canvasBusy()).toBe(true);

  const answeredAt = performance.now();
  await act(async () => {
    for (const command of LISTS) fake.answer(command, []);
  });
  await waitFor(() => expect(canvasBusy()).toBe(false));
  expect(fetched.marksThen).toEqual([1]);
  const [mark] = performance.getEntriesByName(LIBRARY_SHOWN_MARK, "mark");
  expect(mark!.startTime).toBeGreaterThanOrEqual(answeredAt);
});

it("draws the canvas when the Library's lists cannot be had", async () => {
  const fake = fakeClient();
  render(<DefinitionWorkspace client={fake.client} />);
  await frames(2);
  expect(canvasBusy()).toBe(true);
  await act(async () => fake.fail("list_drafts", "drafts: unreadable"));
  await waitFor(() => expect(canvasBusy()).toBe(false));
  expect(performance.getEntriesByName(LIBRARY_SHOWN_MARK, "mark")).toHaveLength(1);
});
