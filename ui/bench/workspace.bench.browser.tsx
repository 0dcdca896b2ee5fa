import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, test } from "vitest";
import { fakeClient } from "../src/bridge/fake-client.ts";
import { Root } from "../src/features/frame/index.ts";
import { preloadLibrary } from "../src/features/workspace/index.ts";
import { mouse } from "../src/canvas/canvas-harness.tsx";
import { GestureProfile } from "./cpu-profile.ts";
import "../src/styles.css";
import { guideDocument } from "./guides.ts";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const frame = () => new Promise<number>((r) => requestAnimationFrame(r));

test("select on the workspace", async () => {
  const container = document.createElement("div");
  container.id = "root";
  container.style.cssText = "width:1280px;height:800px;position:relative";
  document.body.appendChild(container);
  const fake = fakeClient();
  const library = preloadLibrary(fake.client);
  await act(async () => createRoot(container).render(<Root client={fake.client} library={library} />));
  const doc = guideDocument(1000, 1);
  (doc as { id: string }).id = "@local/wide@0.1.0";
  await act(async () => {
    fake.answer("list_builtins", []);
    fake.answer("list_definition_packs", []);
    fake.answer("list_local_packages", []);
    fake.answer("list_drafts", [{ draftId: "d1", packageId: doc.id, label: null, updatedAt: "1" }]);
    fake.answer("list_field_profiles", []);
  });
  await sleep(300);
  const item = Array.from(document.querySelectorAll<HTMLElement>(".library-item")).find((b) => b.textContent?.includes("wide"))!;
  await act(async () => item.click());
  await act(async () => fake.answer("load_draft", { draftId: "d1", packageId: doc.id, document: doc, updatedAt: "1" }));
  for (let i = 0; i < 100 && document.querySelectorAll(".canvas-host g.x6-node").length < 50; i++) await sleep(100);
  await sleep(3000);
  const cells = Array.from(document.querySelectorAll<SVGGElement>(".canvas-host g.x6-node[data-cell-id]")).filter((g) => /^[^:]*:s\d+$/.test(g.getAttribute("data-cell-id")!));
  const host = document.querySelector(".canvas-host")!.getBoundingClientRect();
  const band = (g: Element) => { const r = g.querySelector("rect")!.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + 12 }; };
  const seen = cells.filter((g) => { const c = band(g); return c.x > host.left && c.x < host.right && c.y > host.top && c.y < host.bottom && document.elementFromPoint(c.x, c.y)?.closest("g.x6-node") === g; });
  console.log("IDS", Array.from(document.querySelectorAll(".canvas-host g.x6-node[data-cell-id]")).slice(0, 12).map((g) => g.getAttribute("data-cell-id")).join(" "));
  expect(seen.length).toBeGreaterThanOrEqual(2);
  const profile = new GestureProfile();
  const times: number[] = [];
  for (let i = 0; i < 12; i++) {
    const el = seen[i % 2]!;
    const at = band(el);
    if (i >= 4) await profile.start();
    const t0 = performance.now();
    await act(async () => {
      mouse("mousedown", el, at);
      mouse("mouseup", el, at);
      mouse("click", el, at);
    });
    await frame();
    const t = performance.now() - t0;
    if (i >= 4) { await profile.stop(); times.push(t); }
    await sleep(400);
  }
  console.log("WORKSPACE select", times.map((t) => t.toFixed(1)).join(" "));
  profile.print("workspace select");
}, 120_000);
