import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";
import { fakeClient } from "../bridge/fake-client.ts";
import { DefinitionWorkspace } from "../features/workspace/DefinitionWorkspace.tsx";
import { fetchCanvas } from "../features/workspace/canvas-slot.tsx";
import { settle, sleep } from "./canvas-harness.tsx";

let unmount = () => {};
afterEach(() => unmount());

async function mountWorkspace(): Promise<HTMLElement> {
  const root = document.createElement("div");
  root.style.cssText = "width:1200px;height:800px;display:flex";
  document.body.appendChild(root);
  const fake = fakeClient();
  const storage = { getItem: () => null, setItem: () => {}, removeItem: () => {} };
  const reactRoot = createRoot(root);
  unmount = () => {
    act(() => reactRoot.unmount());
    root.remove();
  };
  await act(async () => reactRoot.render(<DefinitionWorkspace client={fake.client} storage={storage} />));
  // The canvas comes once the Library has shown its lists.
  await act(async () => {
    for (const list of ["list_builtins", "list_definition_packs", "list_local_packages", "list_drafts", "list_field_profiles"]) fake.answer(list, []);
  });
  await settleCanvas();
  return root;
}

/** Settles once a canvas just mounted has its script: it mounts when the fetch answers, a frame after the Library is painted. */
async function settleCanvas(): Promise<void> {
  await act(async () => {
    await new Promise(requestAnimationFrame);
    await sleep(0);
    await fetchCanvas();
    await sleep(0);
  });
  await settle();
}

const buttonNamed = (root: HTMLElement, text: string) =>
  [...root.querySelectorAll("button")].find((b) => b.textContent?.trim() === text)!;

test("a fresh workspace draws its first form on the canvas at 140 %", async () => {
  const root = await mountWorkspace();
  const titles = [...root.querySelectorAll(".canvas-host g[data-cell-id] text")].map((t) => t.textContent);
  expect(titles).toContain("Unnamed-Form-1");
  expect(root.querySelector(".canvas-zoom-controls__label")!.textContent).toBe("140%");
});

// The canvas is made anew when the workspace comes back to it, so the request must outlast its start.
test.each(["Test Runner", "Source"])("the Inspector's Add from the %s opens the new field's name editor on the canvas", async (view) => {
  const root = await mountWorkspace();
  await act(async () => buttonNamed(root, view).click());
  await settle();
  expect(root.querySelector(".canvas-host")).toBeNull();
  await act(async () => buttonNamed(root, "Add").click());
  await settleCanvas();
  const input = root.querySelector<HTMLInputElement>(".field-label-editor__input");
  expect(input?.value).toBe("Field 1");
  expect(document.activeElement).toBe(input);
});
