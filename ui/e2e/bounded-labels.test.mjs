// Names of any length in the real window: every list and heading of the Library, the Inspector,
// the Test Runner and Analytics draws a long name within its box, cut with "…", and the panels keep
// their size.

import assert from "node:assert/strict";
import { test } from "node:test";

import { canvasCell, centre, clickAt, clickButton, elementWithText, startForTheseTests, until, waitForStatus } from "./page.mjs";

let app;
startForTheseTests((session) => (app = session));

// Long enough that a name drawn without a bound wraps into hundreds of lines.
const LONG = "Lang ".repeat(4000) + "Ende";
const ROLE = "Rolle " + LONG;

function longDocument() {
  const fields = [
    { fieldId: "f1", label: "Feld " + LONG, uses: "@varirev/multiline-text@1.0.0" },
    { fieldId: "f2", label: "Zweit " + LONG, uses: "@varirev/multiline-text@1.0.0" },
    { fieldId: "f3", label: "Drei", uses: "@varirev/multiline-text@1.0.0" },
  ];
  const steps = [
    { op: "collect-fields", id: "A", label: "Form " + LONG, role: ROLE, fields: ["f1", "f2"], show: [] },
    { op: "collect-fields", id: "P", label: "Publish", role: "System", fields: ["f1"] },
    { op: "collect-fields", id: "B", label: "Ziel " + LONG, role: "Starter", fields: ["f3"] },
  ];
  return {
    id: "@e2e/long-names@1.0.0",
    label: "Paket " + LONG,
    fields,
    appearance: { title: ["f1"], subtitle: ["f2"] },
    flowGuides: [{
      id: "main", label: "Leitfaden " + LONG, roles: [ROLE, "Starter", "System"],
      incompatibleRoles: [{ a: ROLE, b: "Starter" }],
      steps,
      edges: [{ from: "A", to: "P", kind: "choice" }, { from: "A", to: "B", kind: "choice" }],
      layout: { steps: { A: { x: 80, y: 80 }, P: { x: 420, y: 40 }, B: { x: 420, y: 260 } }, fields: {} },
    }],
  };
}

// What in the panel draws a part of a long name beyond its bounds: an element holding the text that is
// taller than a few lines, reaches out of the panel, or is neither cut by the stylesheet ("…" at its
// edge) nor shortened with "…"; a list box wider than the panel; a panel that grew sideways.
const faultsIn = (panel) => app.execute(`
  const panel = document.querySelector(arguments[0]);
  if (!panel) return [arguments[0] + " is not shown"];
  const bounds = panel.getBoundingClientRect();
  const faults = [];
  const seen = new Set();
  const walker = document.createTreeWalker(panel, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode());) {
    const element = node.parentElement;
    if (!node.data.includes("Lang Lang") || seen.has(element) || element.closest("select, datalist, .canvas-host-wrap")) continue;
    seen.add(element);
    // The ellipsis is drawn by the block that holds the line.
    let block = element;
    while (block !== panel && getComputedStyle(block).display === "inline") block = block.parentElement;
    const box = block.getBoundingClientRect();
    const style = getComputedStyle(block);
    const cutByStyle = style.textOverflow === "ellipsis" && style.whiteSpace === "nowrap" && style.overflowX === "hidden";
    const shortened = element.textContent.includes("…") && element.textContent.length < 1000;
    const name = (e) => e.tagName.toLowerCase() + (e.className ? "." + String(e.className).split(" ").join(".") : "");
    const what = name(element.parentElement) + " > " + name(element) + " (" + Math.round(box.width) + " x " + Math.round(box.height) + ")";
    if (box.height > 100) faults.push(what + " is " + Math.round(box.height) + " px high");
    if (box.right > bounds.right + 1 || box.left < bounds.left - 1) faults.push(what + " reaches out of the panel");
    if (!cutByStyle && !shortened) faults.push(what + " is not cut with an ellipsis");
  }
  for (const select of panel.querySelectorAll("select")) {
    const box = select.getBoundingClientRect();
    if (box.right > bounds.right + 1) faults.push("a list box " + Math.round(box.width) + " px wide");
  }
  if (panel.scrollWidth > panel.clientWidth + 1) faults.push(arguments[0] + " scrolls sideways: " + panel.scrollWidth + " px");
  return faults;`, [panel]);

async function assertBounded(view, panels) {
  for (const panel of panels) {
    const faults = await faultsIn(panel);
    assert.deepEqual(faults, [], `${view}, ${panel}:\n${faults.join("\n")}`);
  }
}

const inspectorShows = (title) => until(`the Inspector's "${title}"`, () =>
  app.execute(`return document.querySelector(".inspector h2")?.textContent.startsWith(arguments[0]) ?? false;`, [title]));

test("long names stay within their boxes in every list of the Library, the Inspector, the Test Runner and Analytics", async () => {
  const { draftId } = await app.invoke("save_draft", { draftId: null, packageId: "@e2e/long-names@1.0.0", document: longDocument() });
  await app.client.refresh();
  await app.waitForBridge();
  const item = await until("the draft in the Library", () => app.execute(`return Array.from(document.querySelectorAll(".library-item"))
    .find((b) => b.querySelector(".library-item__title")?.textContent.startsWith("Paket Lang")) ?? null;`));
  await app.click(Object.values(item)[0]);
  await waitForStatus(app, (text) => text === `Opened draft ${draftId}`);

  // The first form is selected on opening: its layout, fields, role pairs and appearance lists.
  await inspectorShows("Form Lang");
  await assertBounded("a form", [".library", ".inspector", ".palette"]);
  await app.screenshot("bounded-labels-form");

  await app.click(await until("the Publish form's chip", () => elementWithText(app, ".palette .btn-chip", "Publish")));
  await inspectorShows("Publish");
  await assertBounded("the Publish form", [".inspector"]);

  // Every form in view, so a click lands on what it aims at.
  await clickButton(app, "Fit");
  await new Promise((resolve) => setTimeout(resolve, 300));
  const chip = await canvasCell(app, (cell) => cell.id === "role-chip:A", "the role chip");
  await clickAt(app, centre(chip.box).x, centre(chip.box).y);
  await inspectorShows("Role ·");
  await assertBounded("a role", [".inspector"]);

  const badge = await canvasCell(app, (cell) => cell.id === "path-badge:A", "the path badge");
  await clickAt(app, centre(badge.box).x, centre(badge.box).y);
  await inspectorShows("Outgoing paths");
  await assertBounded("a form's paths", [".inspector"]);

  // A click on the blank canvas (its corner, away from the forms and the zoom buttons) selects nothing.
  const corner = await app.execute(`const r = document.querySelector(".canvas-host").getBoundingClientRect(); return { x: r.x + 12, y: r.bottom - 12 };`);
  await clickAt(app, corner.x, corner.y);
  await inspectorShows("Inspector");
  await assertBounded("the definition", [".inspector"]);
  await app.screenshot("bounded-labels-definition");

  await clickButton(app, "Test Runner");
  await until("the session's first box", () => app.execute(`return document.querySelector(".runner-box") !== null;`));
  await assertBounded("the Test Runner", [".test-runner"]);
  await app.screenshot("bounded-labels-runner");
  await clickButton(app, "Canvas");

  await clickButton(app, "Save local");
  const saved = await waitForStatus(app, (text) => !text.startsWith("Opened draft"), 30000);
  assert.match(saved, /^Saved local package/);
  await clickButton(app, "Analytics");
  await until("the saved package offered", () => app.execute(`const select = document.querySelector(".analytics-workspace select");
    const option = Array.from(select?.options ?? []).find((o) => o.textContent.startsWith("Paket Lang"));
    if (!option) return false;
    select.value = option.value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
    return true;`));
  await clickButton(app, "Open monitor");
  await until("the monitor", () => app.execute(`return document.querySelector(".analytics-monitor") !== null;`), 30000);
  await assertBounded("Analytics", [".analytics-workspace"]);
  await app.screenshot("bounded-labels-analytics");
});
