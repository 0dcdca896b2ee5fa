import { afterEach, describe, expect, test } from "vitest";
import type { Node } from "@antv/x6";
import { CanvasController } from "./canvas-controller.ts";
import type { FlowGuideCanvasProps } from "./canvas-props.ts";
import { dataOf, findForm, formNodes } from "./cells.ts";
import { commitFormTitle } from "../model/labels.ts";
import { documentToFlowGraph, flowGraphToDocument, normalizeFlowGuides, type JsonObject } from "./model.ts";
import { ONE_STEP_FORMS } from "./loading-steps.ts";
import { gridGuide } from "../testing/generated-guides.ts";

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

describe("a large guide on a new canvas", () => {
  // Positioned and normalised, as the host passes a document back before it is drawn.
  const large = () => {
    const normal = normalizeFlowGuides(gridGuide(ONE_STEP_FORMS * 3)) as JsonObject;
    return flowGraphToDocument(normal, documentToFlowGraph(normal));
  };
  const loaded = (c: CanvasController) => new Promise<void>((resolve) => c.loading.onDone(resolve));
  const formCount = (c: CanvasController) => formNodes(c.graph).length;
  const firstStep = async (c: CanvasController) => {
    while (formCount(c) === 0) await new Promise(requestAnimationFrame);
  };

  test("is shown in steps from the middle: busy throughout, centred on every form from the first step on", async () => {
    const calls: string[] = [];
    const document = large();
    const c = mount(document, calls);
    c.redraw();
    await Promise.resolve();
    // The first step waits for a frame, the canvas busy meanwhile.
    expect(formCount(c)).toBe(0);
    expect(c.loading.busy).toBe(true);
    await firstStep(c);
    expect(formCount(c)).toBeLessThan(ONE_STEP_FORMS * 3);
    expect(findForm(c.graph, "form-230")).toBeTruthy();
    expect(findForm(c.graph, "form-0")).toBeUndefined();
    expect(c.loading.busy).toBe(true);
    const firstView = [c.graph.zoom(), c.graph.translate()];
    press(c, findForm(c.graph, "form-230")!);
    await loaded(c);
    expect(formCount(c)).toBe(ONE_STEP_FORMS * 3);
    expect(calls).toEqual([]);
    expect([c.graph.zoom(), c.graph.translate()]).toEqual(firstView);
    const forms = c.graph.model.getCellsBBox(formNodes(c.graph))!.getCenter();
    c.graph.centerPoint(forms.x, forms.y);
    expect([c.graph.zoom(), c.graph.translate()]).toEqual(firstView);
  });

  test("a newer document while the steps run is the one shown", async () => {
    const document = large();
    const c = mount(document, []);
    c.redraw();
    await firstStep(c);
    c.update({ ...c.currentProps, document: commitFormTitle(document, undefined, "form-0", "Renamed") });
    await loaded(c);
    expect(formCount(c)).toBe(ONE_STEP_FORMS * 3);
    expect(dataOf(findForm(c.graph, "form-0")!).label).toBe("Renamed");
  });
});
