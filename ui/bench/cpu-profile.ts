// CPU profiles of the gestures a benchmark times, for finding where their time goes: with
// VITE_BENCH_PROFILE=1 the gesture benchmark prints, for each gesture and size, the functions that
// took the most time, by their own time and with what they called.
import { cdp } from "vitest/browser";

export const profiling = import.meta.env.VITE_BENCH_PROFILE === "1";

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

const nameOf = (n: ProfileNode) =>
  `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.replace(/.*\/(src|node_modules)\//, "$1/").replace(/\?.*/, "")}:${n.callFrame.lineNumber + 1}`;

interface Times {
  total: number;
  self: Map<string, number>;
  inclusive: Map<string, number>;
}

const add = (m: Map<string, number>, key: string, ms: number) => m.set(key, (m.get(key) ?? 0) + ms);

/** Adds each sample's time to its function, and once to every function on its stack. */
function addSamples(times: Times, profile: Profile): void {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  profile.samples.forEach((id, i) => {
    const ms = (profile.timeDeltas[i] ?? 0) / 1000;
    const node = byId.get(id)!;
    if (node.callFrame.functionName === "(idle)" || node.callFrame.functionName === "(program)") return;
    times.total += ms;
    add(times.self, nameOf(node), ms);
    const seen = new Set<string>();
    for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) seen.add(nameOf(byId.get(at)!));
    for (const name of seen) add(times.inclusive, name, ms);
  });
}

function report(profiles: readonly Profile[]): string {
  const times: Times = { total: 0, self: new Map(), inclusive: new Map() };
  for (const profile of profiles) addSamples(times, profile);
  const top = (m: Map<string, number>, n: number) =>
    [...m].sort((a, b) => b[1] - a[1]).slice(0, n).map(([k, v]) => `  ${v.toFixed(1).padStart(7)} ms  ${k}`).join("\n");
  const ours = new Map([...times.inclusive].filter(([k]) => k.includes(" src/")));
  return `busy ${times.total.toFixed(1)} ms\n-- self\n${top(times.self, 40)}\n-- inclusive, our code\n${top(ours, 80)}`;
}

/** Gathers the profiles of the timed stretches of one gesture. */
export class GestureProfile {
  private readonly profiles: Profile[] = [];
  private readonly session = cdp();

  async start(): Promise<void> {
    await this.session.send("Profiler.enable");
    await this.session.send("Profiler.setSamplingInterval", { interval: 100 });
    await this.session.send("Profiler.start");
  }

  async stop(): Promise<void> {
    this.profiles.push(((await this.session.send("Profiler.stop")) as { profile: Profile }).profile);
  }

  print(label: string): void {
    console.log(`== profile of ${label}\n${report(this.profiles)}`);
  }
}
