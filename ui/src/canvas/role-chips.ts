// One role chip on the top edge of every form: the initials of its role, the full name when expanded.
import type { Graph, Node } from "@antv/x6";
import { canvasState, isRoleChipExpanded } from "./canvas-state.ts";
import { boxOf, dataOf, findDecoration, findForm, formNodes, isPublishOrUnpublishNode, patchData, roleChips } from "./cells.ts";
import { addCells } from "./z-order.ts";
import { cellId, graphIdPrefix } from "./cell-ids.ts";
import { roleChipPosition, roleChipWidth } from "./geometry.ts";
import { findGuide, roleName, type JsonObject } from "./model.ts";
import { ROLE_CHIP_SIZE } from "./palette.ts";
import { drawnChipText } from "./cell-text.ts";
import type { FormScope } from "./edit-scope.ts";
import { primeLook, restyle } from "./style-cache.ts";
import { roleChipStyle, type RoleHighlight } from "./styles.ts";

export function roleHighlightMode(
  graph: Graph,
  role: unknown,
  formId: string | undefined,
  selectedRole: string | null | undefined,
): RoleHighlight {
  if (selectedRole == null || roleName(role) !== selectedRole) return "none";
  return formId !== undefined && formId === canvasState(graph).roleChips.primaryFormId ? "primary" : "peer";
}

const formOfChip = (graph: Graph, chip: Node): Node | undefined => findForm(graph, dataOf(chip).formId);

function isClickable(graph: Graph, displayedRole: string, form: Node | undefined): boolean {
  return canvasState(graph).roleChips.editable && (displayedRole !== "System" || isPublishOrUnpublishNode(form));
}

/** The width and look of the chip of the form `formId` showing `role`, and the key of that look. */
function roleChipLook(graph: Graph, formId: string | undefined, role: unknown, selectedRole: string | null | undefined, form: Node | undefined) {
  const displayed = roleName(role);
  const editing = formId !== undefined && canvasState(graph).roleChips.editingFormId === formId;
  const expanded = isRoleChipExpanded(graph, formId);
  const width = roleChipWidth(expanded, displayed);
  // A peer takes its highlight from the canvas's rule for the selected role (role-highlight.ts).
  const mode = roleHighlightMode(graph, displayed, formId, selectedRole) === "primary" ? "primary" : "none";
  const clickable = isClickable(graph, displayed, form);
  return {
    width,
    key: `${JSON.stringify(role ?? null)}|${expanded}|${mode}|${editing}|${clickable}`,
    attrs: () => roleChipStyle(role, expanded, mode, editing, clickable, drawnChipText(graph, displayed, width)),
  };
}

/** Restyles a chip for its expanded state and the selected role, keeping its top-left corner. */
export function styleRoleChip(graph: Graph, chip: Node, selectedRole: string | null | undefined, form = formOfChip(graph, chip)): void {
  const { formId, role } = dataOf(chip);
  const look = roleChipLook(graph, formId, role, selectedRole, form);
  if (chip.getSize().width !== look.width) chip.resize(look.width, ROLE_CHIP_SIZE);
  restyle(chip, "look", look.key, look.attrs);
}

export function placeRoleChip(graph: Graph, form: Node, chip?: Node): void {
  const formId = dataOf(form).logicalId;
  const target = chip ?? findDecoration(graph, "role-chip", formId);
  if (!target) return;
  const width = roleChipWidth(isRoleChipExpanded(graph, formId), roleName(dataOf(target).role ?? dataOf(form).role));
  if (target.getSize().width !== width) target.resize(width, ROLE_CHIP_SIZE);
  const p = roleChipPosition(boxOf(form));
  const now = target.getPosition();
  if (now.x !== p.x || now.y !== p.y) target.setPosition(p.x, p.y);
}

/** The FormBoxes of the ids `ids` in a guide, the first of each id. */
function formBoxesById(guide: JsonObject | undefined, ids: ReadonlySet<string>): Map<string, JsonObject> {
  const byId = new Map<string, JsonObject>();
  for (const s of Array.isArray(guide?.steps) ? guide.steps : []) {
    if (typeof s !== "object" || s === null || Array.isArray(s) || s.op !== "collect-fields" || typeof s.id !== "string") continue;
    if (ids.has(s.id) && !byId.has(s.id)) byId.set(s.id, s);
    if (byId.size === ids.size) break;
  }
  return byId;
}

/** Brings the role chips of the forms in `scope` (of every form without one) up to date. */
export function syncRoleChips(graph: Graph, document: JsonObject, guideId: string | null | undefined, selectedRole: string | null | undefined, scope?: FormScope): void {
  const chips = scope ? [...scope].flatMap((id) => findDecoration(graph, "role-chip", id) ?? []) : roleChips(graph);
  const forms = scope ? [...scope].flatMap((id) => findForm(graph, id) ?? []) : formNodes(graph);
  const chipByForm = new Map(chips.map((c) => [dataOf(c).formId ?? "", c]));
  const onCanvas = drawRoleChips(graph, document, guideId, selectedRole, forms, chipByForm);
  const gone = chips.filter((c) => !onCanvas.has(dataOf(c).formId ?? ""));
  if (gone.length > 0) graph.removeCells(gone);
}

/** Draws the role chips of `forms` alone, which were just added: no other chip changes. */
export function addRoleChips(graph: Graph, document: JsonObject, guideId: string | null | undefined, selectedRole: string | null | undefined, forms: readonly Node[]): void {
  drawRoleChips(graph, document, guideId, selectedRole, forms, new Map());
}

/** A chip made with the look and place that restyling and placing would give it. */
function createRoleChip(graph: Graph, id: string, form: Node, formId: string, role: string, selectedRole: string | null | undefined): Node {
  const look = roleChipLook(graph, formId, role, selectedRole, form);
  const at = roleChipPosition(boxOf(form));
  const chip = graph.createNode({
    id,
    shape: "role-chip",
    x: at.x,
    y: at.y,
    width: look.width,
    height: ROLE_CHIP_SIZE,
    zIndex: 9,
    attrs: look.attrs(),
    data: { kind: "role-chip", formId, role },
  });
  primeLook(chip, "look", look.key);
  return chip;
}

/** Brings the chips of `forms` up to date, making those `chipByForm` lacks; answers the forms' ids. */
function drawRoleChips(
  graph: Graph,
  document: JsonObject,
  guideId: string | null | undefined,
  selectedRole: string | null | undefined,
  forms: readonly Node[],
  chipByForm: ReadonlyMap<string, Node>,
): Set<string> {
  const boxes = formBoxesById(findGuide(document, guideId ?? undefined), new Set(forms.flatMap((form) => dataOf(form).logicalId || [])));
  const prefix = graphIdPrefix(graph);
  const created: Node[] = [];
  const onCanvas = new Set<string>();
  for (const form of forms) {
    const formId = dataOf(form).logicalId;
    if (!formId) continue;
    onCanvas.add(formId);
    const box = boxes.get(formId);
    const role = box ? box.role : dataOf(form).role;
    const stored = typeof role === "string" ? role : undefined;
    if (dataOf(form).role !== stored) patchData(form, { role: stored });
    const displayed = roleName(role);
    const chip = chipByForm.get(formId);
    if (!chip) {
      created.push(createRoleChip(graph, cellId(prefix, `role-chip:${formId}`), form, formId, displayed, selectedRole));
      continue;
    }
    if (dataOf(chip).role !== displayed) patchData(chip, { role: displayed });
    styleRoleChip(graph, chip, selectedRole, form);
    placeRoleChip(graph, form, chip);
  }
  addCells(graph, created);
  return onCanvas;
}
