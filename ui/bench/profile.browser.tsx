// Where a gesture's time goes: a CPU profile of repeated gestures on a guide, self and inclusive
// time by function. Not one of the benchmarks; run it by hand:
//   BENCH_ONLY=bench/profile.browser.tsx VITE_PROFILE_FORMS=1000 VITE_PROFILE_GESTURES=rename,delete,undo npm run bench:canvas
import { cdp } from "vitest/browser";
import { expect, test } from "vitest";
import { mountCanvas, settle } from "../src/canvas/canvas-harness.tsx";
import { commitFormTitle } from "../src/model/labels.ts";
import { execute, removeForm } from "../src/model/commands.ts";
import { compactGuide } from "./guides.ts";

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  children?: number[];
}

interface Profile {
  nodes: ProfileNode[];
  samples: number[];
  timeDeltas: number[];
}

function report(profiles: Profile[], top = 60): string {
  const name = (n: ProfileNode) => `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.replace(/.*\/(src|node_modules)\//, "$1/").replace(/\?.*/, "")}:${n.callFrame.lineNumber + 1}`;
  const self = new Map<string, number>();
  const incl = new Map<string, number>();
  let total = 0;
  for (const profile of profiles) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  profile.samples.forEach((id, i) => {
    const dt = (profile.timeDeltas[i] ?? 0) / 1000;
    const n = byId.get(id)!;
    if (n.callFrame.functionName === "(idle)" || n.callFrame.functionName === "(program)") return;
    total += dt;
    self.set(name(n), (self.get(name(n)) ?? 0) + dt);
    const seen = new Set<string>();
    for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) {
      const k = name(byId.get(at)!);
      if (seen.has(k)) continue;
      seen.add(k);
      incl.set(k, (incl.get(k) ?? 0) + dt);
    }
  });
  }
  const fmt = (m: Map<string, number>, n = top) =>
    [...m].sort((a, b) => b[1] - a[1]).slice(0, n).map(([k, v]) => `  ${v.toFixed(1).padStart(7)} ms  ${k}`).join("\n");
  const ours = new Map([...incl].filter(([k]) => k.includes(" src/")));
  return `busy ${total.toFixed(1)} ms\n-- self\n${fmt(self)}\n-- inclusive, our code\n${fmt(ours, 150)}`;
}

async function profiled(label: string, rounds: number, run: (i: number) => Promise<void>, prepare?: (i: number) => Promise<void>) {
  const session = cdp();
  await session.send("Profiler.enable");
  await session.send("Profiler.setSamplingInterval", { interval: 100 });
  for (let i = 0; i < 3; i++) {
    if (prepare) await prepare(i);
    await run(i);
    await settle();
  }
  let wall = 0;
  const profiles: Profile[] = [];
  const stop = async () => profiles.push(((await session.send("Profiler.stop")) as { profile: Profile }).profile);
  await session.send("Profiler.start");
  for (let i = 0; i < rounds; i++) {
    if (prepare) {
      await stop();
      await prepare(i);
      await settle();
      await session.send("Profiler.start");
    }
    const t0 = performance.now();
    await run(i);
    await new Promise((r) => requestAnimationFrame(r));
    wall += performance.now() - t0;
    await settle();
  }
  await stop();
  console.log(`== ${label}: ${rounds} rounds, wall to frame ${(wall / rounds).toFixed(1)} ms each\n${report(profiles)}`);
}

const forms = Number(import.meta.env.VITE_PROFILE_FORMS ?? 1000);
const which = String(import.meta.env.VITE_PROFILE_GESTURES ?? "rename,undo");

test("profile gestures", async () => {
  const h = await mountCanvas(compactGuide(forms));
  const target = `s${forms / 2 + 1}`;
  const victim = `s${forms / 2 + 2}`;
  if (which.includes("rename")) {
    await profiled(`rename, ${forms} forms`, 40, (i) => h.rerenderNow({ document: commitFormTitle(h.latest(), undefined, target, `Renamed ${i}`) }));
  }
  const kept = h.latest();
  const deleted = () => execute(kept, removeForm(victim)).document;
  if (which.includes("delete")) {
    await profiled(`delete, ${forms} forms`, 20, () => h.rerenderNow({ document: deleted() }), () => h.rerenderNow({ document: kept }));
  }
  if (which.includes("undo")) {
    await profiled(`undo, ${forms} forms`, 20, () => h.rerenderNow({ document: kept }), () => h.rerenderNow({ document: deleted() }));
  }
  expect(h.cell(victim)).not.toBeNull();
  h.unmount();
});
