// Prints the speed of the editing model's heavy paths: the round trip of a large guide through the
// flow graph model, an edit of a few of its forms, and auto layout.

import { createAutoLayout } from "../src/model/auto-layout.ts";
import { edit, removeForm } from "../src/model/commands.ts";
import { documentToFlowGraph, flowGraphToDocument } from "../src/model/flow-graph.ts";
import type { JsonObject } from "../src/model/json.ts";
import { seededRandom } from "../src/testing/generated-guides.ts";

// FormBoxes branching out from the first (each leads to the next few), plus random cross edges up to
// the edge count, as guides grow in practice.
function largeDocument(formCount: number, edgeCount: number, fieldsPerForm: number): JsonObject {
  const random = seededRandom(7);
  const ids = Array.from({ length: formCount }, (_, i) => `form-${i}`);
  const fields: JsonObject[] = [];
  const steps = ids.map((id, i) => {
    const own = Array.from({ length: fieldsPerForm }, (_, k) => `f-${i}-${k}`);
    for (const fieldId of own) fields.push({ fieldId, label: `Field ${fieldId}`, uses: "@varirev/multiline-text@1.0.0" });
    return {
      op: "collect-fields",
      id,
      label: `Form ${i}`,
      role: i % 3 === 0 ? "Clerk" : "Starter",
      fields: own,
      show: [{ process: "self", flow: "*", field: `f-${(i + 1) % formCount}-0`, freshness: "copied" }],
    };
  });
  const edges = Array.from({ length: edgeCount }, (_, i) => {
    const tree = i < formCount - 1;
    const to = tree ? i + 1 : Math.floor(random() * formCount);
    const from = tree ? Math.floor(i / 3) : Math.floor(random() * formCount);
    return { from: `form-${from}`, to: `form-${to}`, kind: random() < 0.5 ? "always" : "choice" };
  });
  return { id: "@bench/large@1.0.0", fields, flowGuides: [{ id: "main", roles: ["Starter", "Clerk"], steps, edges }] };
}

function median(values: number[]): number {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? (sorted[middle] as number) : ((sorted[middle - 1] as number) + (sorted[middle] as number)) / 2;
}

interface Times {
  wall: number[];
  cpu: number[];
}

// Wall time, and the process's CPU time beside it: on a busy machine the second stays meaningful.
async function timed(runs: number, work: () => unknown): Promise<Times> {
  const times: Times = { wall: [], cpu: [] };
  for (let i = 0; i < runs; i += 1) {
    const cpu = process.cpuUsage();
    const start = performance.now();
    await work();
    times.wall.push(performance.now() - start);
    const used = process.cpuUsage(cpu);
    times.cpu.push((used.user + used.system) / 1000);
  }
  return times;
}

function report(name: string, times: Times, target: number): void {
  const wall = median(times.wall);
  const cpu = median(times.cpu);
  console.log(
    `${name}: median ${wall.toFixed(2)} ms (CPU ${cpu.toFixed(2)} ms) over ${times.wall.length} runs, target ≤ ${target} ms: ${wall <= target ? "ok" : "SLOW"}`,
  );
}

const large = largeDocument(1000, 2000, 2);
await timed(3, () => flowGraphToDocument(large, documentToFlowGraph(large)));
report(
  "documentToFlowGraph + flowGraphToDocument, 1,000 FormBoxes, 2,000 edges",
  await timed(30, () => flowGraphToDocument(large, documentToFlowGraph(large))),
  20,
);

// What an edit of a few forms reads of a large guide: the command, and the part of the flow graph
// those forms give.
const fewForms = new Set(["form-499", "form-500", "form-501"]);
await timed(50, () => edit(large, removeForm("form-500")));
report("a form deleted as a command, 1,000 FormBoxes, 2,000 edges", await timed(200, () => edit(large, removeForm("form-500"))), 2);
await timed(50, () => documentToFlowGraph(large, undefined, new Map(), fewForms));
report("the flow graph of 3 of 1,000 FormBoxes", await timed(200, () => documentToFlowGraph(large, undefined, new Map(), fewForms)), 1);

const forLayout = largeDocument(200, 240, 1);
const graph = documentToFlowGraph(forLayout);
const autoLayout = createAutoLayout();
await timed(2, () => autoLayout(graph));
report("autoLayout, 200 FormBoxes, 240 edges", await timed(10, () => autoLayout(graph)), 300);
