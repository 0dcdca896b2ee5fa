import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, test } from "vitest";
import { fakeClient } from "../bridge/fake-client.ts";
import { DefinitionWorkspace } from "../features/workspace/DefinitionWorkspace.tsx";
import { settle } from "./canvas-harness.tsx";

test("a fresh workspace draws its first form on the canvas at 140 %", async () => {
  const root = document.createElement("div");
  root.style.cssText = "width:1200px;height:800px;display:flex";
  document.body.appendChild(root);
  const fake = fakeClient();
  const storage = { getItem: () => null, setItem: () => {}, removeItem: () => {} };
  const reactRoot = createRoot(root);
  await act(async () => reactRoot.render(<DefinitionWorkspace client={fake.client} storage={storage} />));
  await settle();
  const titles = [...root.querySelectorAll(".canvas-host g[data-cell-id] text")].map((t) => t.textContent);
  expect(titles).toContain("Unnamed-Form-1");
  expect(root.querySelector(".canvas-zoom-controls__label")!.textContent).toBe("140%");
  act(() => reactRoot.unmount());
  root.remove();
});
