// Cell attributes as plain values, so every look is a function of data and selection alone.
import { roleInitials, roleName } from "./model.ts";
import { BADGE_FONT, CARD_TEXT_INSET, TITLE_FONT, canvasPalette as P } from "./palette.ts";

import type { Registry } from "@antv/x6";

export type Attrs = Registry.Attr.CellAttrs;
export type Values = Registry.Attr.ComplexAttrs;

const NO_DASH = "none";

// Every text the graph library draws reads two of its options as JSON text, and when they are missing
// it pays for a thrown and caught error each time: given as JSON null they mean the same and cost nothing.
export const PLAIN_TEXT = { annotations: "null", textPath: "null" } as const;
export const OPTIONAL_DASH = "6 4";
const PAGE_FONT = "inherit";

export function formStyle(selected = false, publishStyle = false): Values {
  const [fill, stroke, strokeWidth] = selected
    ? [P.formSelectedFill, P.selectedStroke, 2.5]
    : publishStyle
      ? [P.publishFill, P.publishStroke, 1.5]
      : [P.formFill, P.formStroke, 1.5];
  return { fill, stroke, strokeWidth, strokeDasharray: NO_DASH, rx: 6, ry: 6, pointerEvents: "visiblePainted" };
}

export function formTitle(text?: string): Values {
  return {
    text: text ?? "",
    ...PLAIN_TEXT,
    refX: 0.5,
    refY: 14,
    textAnchor: "middle",
    textVerticalAnchor: "middle",
    fill: P.ink,
    fontSize: 13,
    fontWeight: 600,
    fontFamily: TITLE_FONT,
  };
}

export function fieldCardStyle(required: boolean, selected: boolean): Values {
  return {
    fill: selected ? P.selectedFill : P.surface,
    stroke: selected ? P.selectedStroke : P.fieldStroke,
    strokeWidth: selected ? 2 : 1,
    strokeDasharray: required ? NO_DASH : OPTIONAL_DASH,
  };
}

export const projectionStyle = (): Values => ({
  fill: P.projectionFill,
  stroke: "none",
  strokeWidth: 0,
  strokeDasharray: NO_DASH,
});

export function rowTexts(label?: string, typeLabel?: string): Attrs {
  return { label: { text: label ?? "" }, typeLabel: { text: typeLabel ?? "" } };
}

export type RowShape = "field-card" | "field-projection" | "known-show" | "known-prefill";

const knownRowBody = (dash: string) => ({ fill: P.projectionFill, stroke: P.fieldStroke, strokeWidth: 1, strokeDasharray: dash });

/** The look a row shape is registered with. */
export function rowShapeAttrs(shape: RowShape): Attrs {
  const body: Record<string, Values> = {
    "field-card": { fill: P.surface, stroke: P.fieldStroke, strokeWidth: 1, strokeDasharray: NO_DASH },
    "field-projection": projectionStyle(),
    "known-show": knownRowBody("4 3"),
    "known-prefill": knownRowBody("2 2"),
  };
  return {
    body: { ...body[shape], rx: 4, ry: 4, refWidth: "100%", refHeight: "100%" },
    label: {
      ...PLAIN_TEXT,
      refX: CARD_TEXT_INSET,
      refY: 0.5,
      textAnchor: "start",
      textVerticalAnchor: "middle",
      fontSize: 12,
      fontFamily: PAGE_FONT,
      fill: shape === "field-card" ? P.ink : P.mutedInk,
    },
    typeLabel: {
      ...PLAIN_TEXT,
      refX: 1,
      refDx: -CARD_TEXT_INSET,
      refY: 0.5,
      textAnchor: "end",
      textVerticalAnchor: "middle",
      fontSize: 11,
      fontFamily: PAGE_FONT,
      fill: P.faintInk,
    },
  };
}

function portGroup(position: "left" | "right", radius: number, magnet: boolean) {
  return {
    position,
    zIndex: 30,
    attrs: {
      circle: {
        r: radius,
        magnet,
        stroke: P.portStroke,
        strokeWidth: 1.5,
        fill: P.surface,
        style: { visibility: "hidden" },
      },
    },
  };
}

export function formPorts() {
  return {
    groups: { left: portGroup("left", 6, true), right: portGroup("right", 6, true) },
    items: [
      { id: "left", group: "left" },
      { id: "right", group: "right" },
    ],
  };
}

export function stepRefPorts() {
  return { groups: { left: portGroup("left", 3, false) }, items: [{ id: "left", group: "left" }] };
}

export function edgeStyle(kind: string): Attrs {
  return {
    line: {
      stroke: P.edge,
      strokeWidth: 2,
      strokeDasharray: kind === "choice" ? OPTIONAL_DASH : NO_DASH,
      targetMarker: { name: "block", width: 10, height: 7 },
    },
    wrap: { stroke: "transparent", strokeWidth: 18 },
  };
}

export function stepRefStyle(text: string): Attrs {
  return {
    body: { fill: P.surface, stroke: P.edge, strokeWidth: 1.25, strokeDasharray: NO_DASH, rx: 4, ry: 4, cursor: "grab" },
    label: { text, ...PLAIN_TEXT, fill: P.mutedInk, fontSize: 11, fontFamily: PAGE_FONT, cursor: "grab" },
  };
}

interface BadgeLook {
  fill: string;
  stroke: string;
  strokeWidth: number;
  textFill: string;
  fontWeight: number;
}

function badgeAttrs(look: BadgeLook, text?: string): Attrs {
  const label: Values = {
    ...PLAIN_TEXT,
    fill: look.textFill,
    fontSize: 11,
    fontWeight: look.fontWeight,
    fontFamily: BADGE_FONT,
    cursor: "pointer",
  };
  if (text !== undefined) label.text = text;
  return {
    body: { fill: look.fill, stroke: look.stroke, strokeWidth: look.strokeWidth, rx: 4, ry: 4, cursor: "pointer" },
    label,
  };
}

export function pathBadgeStyle(selected: boolean, text?: string): Attrs {
  return badgeAttrs(
    selected
      ? { fill: P.pathBadgeSelectedFill, stroke: P.pathBadgeSelectedStroke, strokeWidth: 2, textFill: P.pathBadgeSelectedStroke, fontWeight: 700 }
      : { fill: P.pathBadgeFill, stroke: P.pathBadgeStroke, strokeWidth: 1.25, textFill: P.ink, fontWeight: 600 },
    text,
  );
}

export function incomingBadgeStyle(selected: boolean, warn: boolean, text?: string): Attrs {
  const look: BadgeLook = selected
    ? { fill: P.incomingBadgeSelectedFill, stroke: P.incomingBadgeSelectedStroke, strokeWidth: 2, textFill: P.incomingBadgeSelectedStroke, fontWeight: 700 }
    : warn
      ? { fill: P.incomingBadgeWarnFill, stroke: P.incomingBadgeWarnStroke, strokeWidth: 1.25, textFill: P.incomingBadgeWarnStroke, fontWeight: 600 }
      : { fill: P.incomingBadgeFill, stroke: P.incomingBadgeStroke, strokeWidth: 1.25, textFill: P.ink, fontWeight: 600 };
  return badgeAttrs(look, text);
}

export type RoleHighlight = "none" | "primary" | "peer";

/** The attributes of a role chip's body that name the role it shows and the highlight it was given. */
export const CHIP_ROLE_ATTR = "data-role";
export const CHIP_LOOK_ATTR = "data-role-look";

export function roleChipStyle(
  role: unknown,
  expanded: boolean,
  mode: RoleHighlight = "none",
  editing = false,
  clickable = true,
  name = roleName(role),
): Attrs {
  const highlighted = mode !== "none";
  const cursor = expanded && !editing && clickable ? "pointer" : "default";
  return {
    body: {
      // Named so that the canvas's rule for the selected role finds the chips that show it.
      [CHIP_ROLE_ATTR]: roleName(role),
      [CHIP_LOOK_ATTR]: mode,
      fill: mode === "primary" ? P.pathBadgeSelectedFill : P.surface,
      stroke: highlighted ? P.selectedStroke : P.pathBadgeStroke,
      strokeWidth: mode === "primary" ? 2.5 : mode === "peer" ? 2 : 1.75,
      rx: 14,
      ry: 14,
      cursor,
    },
    label: {
      text: editing ? "" : expanded ? name : roleInitials(role),
      ...PLAIN_TEXT,
      fill: highlighted ? P.selectedStroke : P.ink,
      fontSize: expanded ? 11 : 10,
      fontWeight: mode === "primary" ? 800 : 700,
      fontFamily: PAGE_FONT,
      cursor,
    },
  };
}
