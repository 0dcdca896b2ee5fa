import { describe, expect, it } from "vitest";
import { workerLayoutEngine } from "./layout-engine.ts";

// Stands in for the page's worker: records what it is sent and answers as the test says.
class FakeWorker extends EventTarget {
  readonly sent: { id: number; cmd: string }[] = [];
  terminated = false;
  postMessage(message: { id: number; cmd: string }) {
    this.sent.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  answer(data: unknown) {
    this.dispatchEvent(new MessageEvent("message", { data }));
  }
  layoutIds() {
    return this.sent.filter((m) => m.cmd === "layout").map((m) => m.id);
  }
}

function engineWithWorkers() {
  const workers: FakeWorker[] = [];
  const engine = workerLayoutEngine(() => {
    workers.push(new FakeWorker());
    return workers[workers.length - 1] as unknown as Worker;
  });
  return { engine, workers };
}

const graph = (id: string) => ({ id, children: [] });
const laid = (id: string) => ({ id, children: [{ id: "a", x: 40, y: 40 }] });

describe("the layout engine in a worker", () => {
  it("starts one worker, names the algorithm first, and gives each layout its own answer", async () => {
    const { engine, workers } = engineWithWorkers();
    const first = engine.layout(graph("one"));
    const second = engine.layout(graph("two"));
    const [worker] = workers;
    expect(workers).toHaveLength(1);
    expect(worker!.sent[0]).toMatchObject({ cmd: "register", algorithms: ["layered"] });
    const [firstId, secondId] = worker!.layoutIds();
    worker!.answer({ id: secondId, data: laid("two") });
    worker!.answer({ id: 0 });
    worker!.answer({ id: firstId, error: new Error("Referenced shape does not exist: ghost") });
    await expect(second).resolves.toEqual(laid("two"));
    await expect(first).rejects.toThrow("Referenced shape does not exist: ghost");
  });

  it.each([
    ["a position that is not a number", { id: "root", children: [{ id: "a", x: "40", y: 0 }] }],
    ["no graph", undefined],
  ])("rejects an answer with %s", async (_, data) => {
    const { engine, workers } = engineWithWorkers();
    const layout = engine.layout(graph("one"));
    workers[0]!.answer({ id: workers[0]!.layoutIds()[0], data });
    await expect(layout).rejects.toThrow("The layout engine answered with no layout");
  });

  it("rejects the layouts a failed worker held with its text, and starts a new worker for the next", async () => {
    const { engine, workers } = engineWithWorkers();
    const held = [engine.layout(graph("one")), engine.layout(graph("two"))];
    workers[0]!.dispatchEvent(new Event("error"));
    for (const layout of held) await expect(layout).rejects.toThrow("The layout engine could not start");
    expect(workers[0]!.terminated).toBe(true);

    const next = engine.layout(graph("three"));
    expect(workers).toHaveLength(2);
    workers[1]!.answer({ id: workers[1]!.layoutIds()[0], data: laid("three") });
    await expect(next).resolves.toEqual(laid("three"));
  });
});
