// Figures of the real program under Xvfb: cold start to first paint, resident memory after start,
// and the bridge round trip of canonical_hash on a small document (median over many calls, timed
// inside the page so the WebDriver hop is not counted).
//
//   TV_BUILD_DIR=build-bench node ui/e2e/window-bench.mjs

import fs from "node:fs/promises";

import { programPath, start } from "./harness.mjs";

const runs = Number(process.env.TV_BENCH_STARTS ?? 3);
const calls = 500;

async function processTree() {
  const parents = new Map();
  for (const entry of await fs.readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await fs.readFile(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      parents.set(Number(entry), ppid);
    } catch {
      // The process ended meanwhile.
    }
  }
  return parents;
}

async function residentKiB(pid, field = "VmRSS") {
  const status = await fs.readFile(`/proc/${pid}/status`, "utf8");
  return Number(new RegExp(`${field}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
}

// The program's process below the driver, and the web and network processes below it.
async function programMemory(driverPid) {
  const parents = await processTree();
  const below = (root) => [...parents.keys()].filter((pid) => {
    for (let p = parents.get(pid); p; p = parents.get(p)) if (p === root) return true;
    return false;
  });
  let program;
  for (const pid of below(driverPid)) {
    if ((await fs.readlink(`/proc/${pid}/exe`).catch(() => "")) === programPath) program = pid;
  }
  if (!program) throw new Error("program process not found");
  let children = 0;
  for (const pid of below(program)) children += await residentKiB(pid).catch(() => 0);
  return { own: await residentKiB(program), anonymous: await residentKiB(program, "RssAnon"), children };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const startTimes = [];
let memory;
let roundTrip;
for (let i = 0; i < runs; i++) {
  const app = await start();
  try {
    const painted = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const look = () => {
        const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
        paint ? done(performance.timeOrigin + paint.startTime) : setTimeout(look, 10);
      };
      look();`);
    startTimes.push(Math.round(painted - app.launchedAt));
    if (i === runs - 1) {
      memory = await programMemory(app.driver.pid);
      roundTrip = await app.executeAsync(`
        const [count, done] = arguments;
        const document = { id: "bench", label: "Small", fields: [{ id: "a", shape: "string" }] };
        // The page's clock is coarse (about 1 ms), so each sample is the mean of a batch of calls.
        (async () => {
          const batch = 20;
          const samples = [];
          for (let k = 0; k < count / batch; k++) {
            const t = performance.now();
            for (let j = 0; j < batch; j++) await window.__veldric__.invoke("canonical_hash", { document });
            samples.push((performance.now() - t) / batch);
          }
          samples.sort((a, b) => a - b);
          done({ median: samples[Math.floor(samples.length / 2)], p90: samples[Math.floor(samples.length * 0.9)] });
        })();`, [calls]);
    }
  } finally {
    await app.stop();
  }
}

console.log(`cold start to first contentful paint (launch by WebKitWebDriver included): median ${median(startTimes)} ms over ${runs} starts [${startTimes.join(", ")}] (target <= 500 ms)`);
console.log(`resident memory after start: program ${(memory.own / 1024).toFixed(1)} MiB (target <= 150 MB; of it ${(memory.anonymous / 1024).toFixed(1)} MiB anonymous, the rest mapped library pages), its web and network processes ${(memory.children / 1024).toFixed(1)} MiB`);
console.log(`bridge round trip of canonical_hash: median ${roundTrip.median.toFixed(3)} ms, p90 ${roundTrip.p90.toFixed(3)} ms over ${calls} calls in batches of 20 (target <= 2 ms median)`);
