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

// The canvas is hidden meanwhile, where no editor can have the focus, so the request must outlast it.
test.each(["Test Runner", "Source"])("the Inspector's Add from the %s opens the new field's name editor on the canvas", async (view) => {
  const root = await mountWorkspace();
  await act(async () => buttonNamed(root, view).click());
  await settle();
  expect(root.querySelector(".canvas-host")!.checkVisibility()).toBe(false);
  await act(async () => buttonNamed(root, "Add").click());
  await settleCanvas();
  const input = root.querySelector<HTMLInputElement>(".field-label-editor__input");
  expect(input?.value).toBe("Field 1");
  expect(document.activeElement).toBe(input);
});

const viewScale = (root: HTMLElement) => root.querySelector<SVGGElement>(".x6-graph-svg-viewport")!.transform.baseVal.consolidate()!.matrix.a;
const middleOf = (el: Element) => {
  const r = el.getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
};

test.each(["Test Runner", "Source"])("the canvas stays, hidden, while the %s shows, and comes back as it was drawn with a new canvas's view", async (view) => {
  const root = await mountWorkspace();
  const host = root.querySelector(".canvas-host")!;
  const form = root.querySelector(".canvas-host g[data-cell-id]")!;
  const first = middleOf(form.querySelector("rect")!);
  await act(async () => root.querySelector<HTMLButtonElement>("[title='Zoom in']")!.click());
  await act(async () => root.querySelector<HTMLButtonElement>("[title='Zoom in']")!.click());
  await settle();
  expect(root.querySelector(".canvas-zoom-controls__label")!.textContent).not.toBe("140%");

  await act(async () => buttonNamed(root, view).click());
  await settle();
  expect(host.checkVisibility()).toBe(false);
  await act(async () => buttonNamed(root, "Canvas").click());
  await settle();

  expect(root.querySelector(".canvas-host")).toBe(host);
  expect(root.querySelector(".canvas-host g[data-cell-id]")).toBe(form);
  expect(host.checkVisibility()).toBe(true);
  expect(root.querySelector(".canvas-zoom-controls__label")!.textContent).toBe("140%");
  expect(viewScale(root)).toBeCloseTo(1.4);
  const shown = middleOf(form.querySelector("rect")!);
  expect(Math.abs(shown.x - first.x)).toBeLessThan(1);
  expect(Math.abs(shown.y - first.y)).toBeLessThan(1);
});
