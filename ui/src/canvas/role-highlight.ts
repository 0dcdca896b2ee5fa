// The chips of the selected role stand out by one style rule of the canvas, made from their look
// as peers: choosing a role that a thousand forms share changes that rule, not a thousand chips.
// The chip that was pressed carries a look of its own on its cell.
import type { Graph } from "@antv/x6";
import { canvasCache } from "./canvas-state.ts";
import { newUuid } from "./model.ts";
import { CHIP_LOOK_ATTR, CHIP_ROLE_ATTR, roleChipStyle } from "./styles.ts";

const SCOPE_ATTR = "data-role-scope";

interface RoleSheet {
  sheet: CSSStyleSheet;
  scope: string;
  rule: string;
}

/**
 * The canvas's own style sheet, made when a role is first chosen: its rule finds the canvas's chips
 * by an attribute only its container has.
 */
const heldSheet = (graph: Graph) => canvasCache(graph, "role-highlight", () => ({ held: undefined as RoleSheet | undefined }));

function sheetOf(graph: Graph): RoleSheet {
  const holder = heldSheet(graph);
  if (holder.held) return holder.held;
  const scope = newUuid();
  graph.container.setAttribute(SCOPE_ATTR, scope);
  // Made as an object, not as a style element: the page's content policy admits no inline style sheet.
  const sheet = new CSSStyleSheet();
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  return (holder.held = { sheet, scope, rule: "" });
}

/** The rule that gives the chips of `role` on this canvas, all but a primary one, the peer look. */
function peerRule(scope: string, role: string): string {
  const { body, label } = roleChipStyle(role, false, "peer") as Record<"body" | "label", Record<string, unknown>>;
  const chip = `[${SCOPE_ATTR}="${scope}"] rect[${CHIP_ROLE_ATTR}="${CSS.escape(role)}"][${CHIP_LOOK_ATTR}="none"]`;
  return `${chip} { stroke: ${String(body.stroke)}; stroke-width: ${String(body.strokeWidth)}px; }\n${chip} + text { fill: ${String(label.fill)}; }`;
}

/** Highlights the chips of `role` (none when null) as peers of the chip that was pressed. */
export function highlightRole(graph: Graph, role: string | null | undefined): void {
  // A new sheet restyles the whole page: none is made until a role is chosen.
  if (role == null && !heldSheet(graph).held) return;
  const sheet = sheetOf(graph);
  const rule = role == null ? "" : peerRule(sheet.scope, role);
  if (sheet.rule === rule) return;
  sheet.sheet.replaceSync(rule);
  sheet.rule = rule;
}

/** Takes the canvas's style sheet off the page, as the canvas ends. */
export function endRoleHighlight(graph: Graph): void {
  const sheet = heldSheet(graph).held?.sheet;
  if (sheet) document.adoptedStyleSheets = document.adoptedStyleSheets.filter((held) => held !== sheet);
}
