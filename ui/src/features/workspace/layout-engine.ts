// Auto layout's engine on a thread of its own, so that laying out a large guide never holds up the
// page's frames. Where the page can start no worker (tests under node or a bare DOM), the same
// engine runs on the page's thread.

import type { ElkNode } from "elkjs/lib/elk-api.js";
import { loadElk, type LayoutEngine } from "../../model/auto-layout.ts";
import { isObject } from "../../model/json.ts";

/** The workspace's layout engine: in a worker of its own where the page can start one. */
export const loadLayoutEngine = (): Promise<LayoutEngine> =>
  typeof Worker === "function" ? Promise.resolve(workerLayoutEngine(startLayoutWorker)) : loadElk();

// One of the program's own files, the only kind of worker the page's content security policy allows.
const startLayoutWorker = () => new Worker(new URL("./layout-worker.ts", import.meta.url), { type: "module" });

/**
 * A layout engine that runs ELK in the worker `start` makes: started by the first layout and kept
 * for the next ones. A worker that fails rejects every layout it holds; the next layout starts a
 * new one.
 */
export function workerLayoutEngine(start: () => Worker): LayoutEngine {
  let running: ((graph: ElkNode) => Promise<ElkNode>) | undefined;
  return {
    layout: (graph) => {
      running ??= run(start(), () => (running = undefined));
      return running(graph);
    },
  };
}

interface Waiting {
  resolve: (graph: ElkNode) => void;
  reject: (reason: unknown) => void;
}

function run(worker: Worker, stopped: () => void): (graph: ElkNode) => Promise<ElkNode> {
  const waiting = new Map<number, Waiting>();
  let nextId = 0;
  const post = (message: object): number => {
    const id = nextId++;
    worker.postMessage({ ...message, id });
    return id;
  };
  const fail = (reason: Error) => {
    stopped();
    worker.terminate();
    for (const { reject } of waiting.values()) reject(reason);
    waiting.clear();
  };
  worker.addEventListener("message", (event: MessageEvent<unknown>) => {
    const answer = readAnswer(event.data);
    const request = answer && waiting.get(answer.id);
    if (!answer || !request) return;
    waiting.delete(answer.id);
    if ("graph" in answer) request.resolve(answer.graph);
    else request.reject(answer.error);
  });
  worker.addEventListener("error", (event: Event) => {
    event.preventDefault();
    const message = "message" in event && typeof event.message === "string" ? event.message : "";
    fail(new Error(message === "" ? "The layout engine could not start" : message));
  });
  worker.addEventListener("messageerror", () => fail(new Error("The layout engine's answer could not be read")));
  // ELK knows no algorithm until it is told of one; the answer to this needs no one waiting for it.
  post({ cmd: "register", algorithms: ["layered"] });
  return (graph) => new Promise((resolve, reject) => waiting.set(post({ cmd: "layout", graph }), { resolve, reject }));
}

type Answer = { id: number; graph: ElkNode } | { id: number; error: unknown };

// An answer names its request and holds either the laid-out graph or the engine's error.
function readAnswer(data: unknown): Answer | undefined {
  if (!isObject(data) || typeof data.id !== "number") return undefined;
  if ("error" in data) return { id: data.id, error: data.error };
  if (isLaidOut(data.data)) return { id: data.id, graph: data.data };
  return { id: data.id, error: new Error("The layout engine answered with no layout") };
}

const isCoordinate = (value: unknown) => value === undefined || (typeof value === "number" && Number.isFinite(value));

function isLaidOut(graph: unknown): graph is ElkNode {
  if (!isObject(graph) || typeof graph.id !== "string") return false;
  const { children } = graph;
  return (
    children === undefined ||
    (Array.isArray(children) &&
      children.every((child) => isObject(child) && typeof child.id === "string" && isCoordinate(child.x) && isCoordinate(child.y)))
  );
}
