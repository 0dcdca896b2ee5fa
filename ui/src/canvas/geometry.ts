// Placement rules of the canvas over plain rectangles, so they can be checked without a graph.
import {
  BADGE_HEIGHT,
  BADGE_WIDTH,
  DEFAULT_ZOOM,
  FORM_BASE_HEIGHT,
  FORM_MIN_HEIGHT,
  MAX_ZOOM,
  MIN_ZOOM,
  NEW_FIELD_BUTTON_HEIGHT,
  ROLE_CHIP_INSET_X,
  ROLE_CHIP_MAX_WIDTH,
  ROLE_CHIP_OVERLAP,
  ROLE_CHIP_SIZE,
  ROW_HEIGHT,
  ROW_INSET_X,
  ROW_PITCH,
  ROW_TOP,
  ROW_WIDTH,
  STEP_REF_GAP,
  STEP_REF_HEIGHT,
  STEP_REF_MAX_WIDTH,
  STEP_REF_MIN_WIDTH,
  TITLE_BAND_HEIGHT,
} from "./palette.ts";
import { leadingChars } from "../model/text.ts";

export interface Point {
  x: number;
  y: number;
}

export interface Rect extends Point {
  width: number;
  height: number;
}

/**
 * Characters as the user sees them counted, not UTF-16 units, up to `limit`: the widths worked out
 * from a count stop growing long before that, and a pasted text may be very long.
 */
export function charCount(text: string, limit = 64): number {
  return Array.from(leadingChars(text, limit)).length;
}

export function formHeight(rowCount: number): number {
  return Math.max(FORM_MIN_HEIGHT, FORM_BASE_HEIGHT + ROW_PITCH * rowCount);
}

/** Position of the row at `index` relative to its form. */
export function rowOffset(index: number): Point {
  return { x: ROW_INSET_X, y: ROW_TOP + ROW_PITCH * index };
}

export const rowSize = { width: ROW_WIDTH, height: ROW_HEIGHT } as const;

export function centre(rect: Rect): Point {
  return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
}

export function grow(rect: Rect, by: number): Rect {
  return { x: rect.x - by, y: rect.y - by, width: rect.width + 2 * by, height: rect.height + 2 * by };
}

export function containsPoint(rect: Rect, p: Point): boolean {
  return p.x >= rect.x && p.x <= rect.x + rect.width && p.y >= rect.y && p.y <= rect.y + rect.height;
}

export function containsRect(outer: Rect, inner: Rect): boolean {
  return (
    inner.x >= outer.x &&
    inner.y >= outer.y &&
    inner.x + inner.width <= outer.x + outer.width &&
    inner.y + inner.height <= outer.y + outer.height
  );
}

export function intersects(a: Rect, b: Rect): boolean {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The four distance rules of field placement.
export const centreInside = (form: Rect, node: Rect): boolean => containsPoint(grow(form, 12), centre(node));
export const near = (form: Rect, node: Rect): boolean => intersects(grow(form, 16), node);
export const touching = (other: Rect, card: Rect): boolean => intersects(grow(other, 6), card);
export const enclosing = (form: Rect, card: Rect): boolean => containsRect(form, grow(card, -4));

/** The candidate with the smallest area; equal areas keep the earlier one. */
export function smallestArea<T>(candidates: readonly T[], box: (c: T) => Rect): T | undefined {
  let best: T | undefined;
  let bestArea = Infinity;
  for (const c of candidates) {
    const r = box(c);
    const area = r.width * r.height;
    if (area < bestArea) {
      best = c;
      bestArea = area;
    }
  }
  return best;
}

export function isBackwardBox(source: Rect, target: Rect): boolean {
  return centre(target).x < centre(source).x;
}

export function stepRefWidth(text: string): number {
  return Math.max(STEP_REF_MIN_WIDTH, Math.min(STEP_REF_MAX_WIDTH, 16 + 7 * charCount(text)));
}

const STEP_REF_PITCH = STEP_REF_HEIGHT + STEP_REF_GAP;
// Right of the path badge: 10, the badge, 10.
const STEP_REF_DEFAULT_DX = 10 + BADGE_WIDTH + 10;

/** The y a chip is measured from: a chip there is centred on the form's middle. */
export function stepRefTop(form: Rect): number {
  return form.y + form.height / 2 - STEP_REF_HEIGHT / 2;
}

/** Default offset of the i-th of n chips of one form, stacked and centred on its middle. */
export function stepRefDefaultOffset(index: number, count: number): Point {
  return { x: STEP_REF_DEFAULT_DX, y: (-(count - 1) * STEP_REF_PITCH) / 2 + STEP_REF_PITCH * index };
}

export function stepRefPosition(form: Rect, offset: Point): Point {
  return { x: form.x + form.width + offset.x, y: stepRefTop(form) + offset.y };
}

export function stepRefOffsetOf(form: Rect, chip: Point): Point {
  return { x: chip.x - (form.x + form.width), y: chip.y - stepRefTop(form) };
}

export function pathBadgePosition(form: Rect): Point {
  return { x: form.x + form.width + 10, y: form.y + form.height / 2 - BADGE_HEIGHT / 2 };
}

export function incomingBadgePosition(form: Rect): Point {
  return { x: form.x - BADGE_WIDTH - 10, y: form.y + form.height / 2 - BADGE_HEIGHT / 2 };
}

export function roleChipWidth(expanded: boolean, displayedRole: string): number {
  if (!expanded) return ROLE_CHIP_SIZE;
  return Math.max(ROLE_CHIP_SIZE, Math.min(ROLE_CHIP_MAX_WIDTH, 18 + 7.2 * charCount(displayedRole)));
}

export function roleChipPosition(form: Rect): Point {
  return { x: form.x + ROLE_CHIP_INSET_X, y: form.y - ROLE_CHIP_SIZE + ROLE_CHIP_OVERLAP };
}

/** Where the "New Field" button of an empty form stands, in graph units. */
export function newFieldButtonRect(form: Rect, knownRowCount: number): Rect {
  const width = Math.min(ROW_WIDTH, form.width - 24);
  const height = NEW_FIELD_BUTTON_HEIGHT;
  if (knownRowCount > 0) {
    return { x: form.x + ROW_INSET_X, y: form.y + ROW_TOP + ROW_PITCH * knownRowCount, width, height };
  }
  const body = Math.max(TITLE_BAND_HEIGHT, form.height - TITLE_BAND_HEIGHT);
  return {
    x: form.x + (form.width - width) / 2,
    y: form.y + TITLE_BAND_HEIGHT + (body - TITLE_BAND_HEIGHT) / 2,
    width,
    height,
  };
}

/** A form's top band, where the title editor opens. */
export function titleBand(form: Rect): Rect {
  return { x: form.x, y: form.y, width: form.width, height: TITLE_BAND_HEIGHT };
}

export function zoomAfterStep(zoom: number, delta: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom + delta));
}

export function zoomPercent(zoom: number): number {
  return Math.round(zoom * 100);
}

export const fitOptions = { padding: 48, maxScale: DEFAULT_ZOOM, minScale: MIN_ZOOM } as const;

export function easeOutCubic(t: number): number {
  return 1 - (1 - t) ** 3;
}

/** The translation that puts a box's centre in the middle of a view of the given size. */
export function centringTranslation(box: Rect, view: { width: number; height: number }, zoom: Point): Point {
  const c = centre(box);
  return { x: view.width / 2 - c.x * zoom.x, y: view.height / 2 - c.y * zoom.y };
}

/** An overlay rectangle in wrapper coordinates that never shrinks below its unzoomed minimum. */
export function overlayRect(topLeft: Point, bottomRight: Point, min: { width: number; height: number }): Rect {
  return {
    x: topLeft.x,
    y: topLeft.y,
    width: Math.max(min.width, bottomRight.x - topLeft.x),
    height: Math.max(min.height, bottomRight.y - topLeft.y),
  };
}
