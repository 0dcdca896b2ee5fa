// The canvas keeps one fixed palette: node colours must read the same in the light and dark page
// schemes, so nothing here follows the page's design tokens.
export const canvasPalette = {
  ink: "#2a261e",
  mutedInk: "#5c574c",
  faintInk: "#9a9288",
  surface: "#fffdfa",
  formFill: "#f7f1e8",
  formStroke: "#8a6a5a",
  publishFill: "#efece6",
  publishStroke: "#6b6560",
  fieldStroke: "#a89080",
  projectionFill: "#f3f1ec",
  edge: "#5c4a42",
  grid: "#d4c8bc",
  portStroke: "#5c4a42",
  statusCompletedFill: "#d8edd8",
  statusCompletedStroke: "#15803d",
  statusStuckFill: "#f3d6d0",
  statusStuckStroke: "#b42318",
  statusActiveFill: "#d6e4f3",
  statusActiveStroke: "#2a5f8f",
  selectedFill: "#fce8f1",
  selectedStroke: "#b8326e",
  formSelectedFill: "#f8e6ef",
  pathBadgeFill: "#fffdfa",
  pathBadgeStroke: "#5c4a42",
  pathBadgeSelectedFill: "#fce8f1",
  pathBadgeSelectedStroke: "#b8326e",
  incomingBadgeFill: "#fffdfa",
  incomingBadgeStroke: "#5c4a42",
  incomingBadgeSelectedFill: "#e8f4fc",
  incomingBadgeSelectedStroke: "#2a6f97",
  incomingBadgeWarnFill: "#fef6e8",
  incomingBadgeWarnStroke: "#a65c1a",
} as const;

// Canvas units are pixels at 100 % zoom.
export const DEFAULT_ZOOM = 1.4;
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 3;
export const ZOOM_STEP = 0.15;
export const ROW_WIDTH = 196;
export const ROW_HEIGHT = 28;
export const ROW_PITCH = 36;
export const ROW_INSET_X = 12;
export const ROW_TOP = 36;
export const FORM_WIDTH = 220;
export const FORM_MIN_HEIGHT = 100;
export const FORM_BASE_HEIGHT = 48;
export const BADGE_WIDTH = 48;
export const BADGE_HEIGHT = 20;
export const STEP_REF_HEIGHT = 26;
export const STEP_REF_GAP = 6;
export const STEP_REF_MIN_WIDTH = 72;
export const STEP_REF_MAX_WIDTH = 160;
export const ROLE_CHIP_SIZE = 28;
export const ROLE_CHIP_INSET_X = 8;
export const ROLE_CHIP_MAX_WIDTH = 148;
export const ROLE_CHIP_OVERLAP = 3;
export const TITLE_BAND_HEIGHT = 28;
export const NEW_FIELD_BUTTON_HEIGHT = 28;
export const CARD_TEXT_INSET = 8;

// The rectangle shape's own font; rows and chips use the page's font instead.
export const TITLE_FONT = "Arial, helvetica, sans-serif";
export const BADGE_FONT = "ui-monospace, SFMono-Regular, Menlo, monospace";
