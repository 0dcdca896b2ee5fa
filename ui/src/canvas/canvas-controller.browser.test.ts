import { afterEach, expect, test } from "vitest";
import type { Node } from "@antv/x6";
import { CanvasController } from "./canvas-controller.ts";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import { dataOf, findForm } from "./cells.ts";
import type { JsonObject } from "./model.ts";

let controller: CanvasController | undefined;
let host: HTMLElement | undefined;
afterEach(() => {
  controller?.dispose();
  host?.remove();
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function guide(label: string, x: number): JsonObject {
  return {
    id: "d",
    fields: [],
    flowGuides: [
      {
        id: "main",
        roles: ["Starter"],
        steps: [{ op: "collect-fields", id: label, label, fields: [], role: "Starter" }],
        edges: [],
        layout: { steps: { [label]: { x, y: 80 } } },
      },
    ],
  };
}

function mount(document: JsonObject, calls: string[]): CanvasController {
  host = window.document.createElement("div");
  host.style.cssText = "width:800px;height:600px;position:relative";
  window.document.body.appendChild(host);
  const props: FlowGuideCanvasProps = {
    document,
    edgeKind: "always",
    onChange: () => calls.push("change"),
    onSelectedFormChange: (id) => calls.push(`form(${id})`),
  };
  controller = new CanvasController(host, host, props);
  return controller;
}

const press = (c: CanvasController, node: Node) => c.onNodePress(new MouseEvent("mousedown"), node);

test("a press within 50 ms of a load does nothing; after the guard it selects", async () => {
  const calls: string[] = [];
  const c = mount(guide("A", 80), calls);
  c.redraw();
  await Promise.resolve();
  press(c, findForm(c.graph, "A")!);
  expect(calls).toEqual([]);
  await sleep(60);
  press(c, findForm(c.graph, "A")!);
  expect(calls).toContain("form(A)");
});

test("of two redraws in a row only the newest loads", async () => {
  const calls: string[] = [];
  const c = mount(guide("A", 80), calls);
  const added: string[] = [];
  c.graph.on("model:reseted", () => added.push(...c.graph.getNodes().map((n) => String(dataOf(n).logicalId))));
  c.redraw();
  c.update({ ...c.currentProps, document: guide("B", 300) });
  await Promise.resolve();
  await Promise.resolve();
  expect(added).toEqual(["B"]);
  expect(findForm(c.graph, "A")).toBeUndefined();
});
