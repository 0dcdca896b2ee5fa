// Where a field goes when the palette or the Inspector adds it: the named form, else the first empty
// form, else a new form. Always on the first FlowGuide; system forms never take fields.
import type { Json, JsonObject } from "../../bridge/records.ts";
import {
  defaultFormPosition,
  ensureFlowGuide,
  formRowOrder,
  isSystemRole,
  newUuid,
  nextUnnamedFormLabel,
} from "./editing-model.ts";

const isObj = (v: unknown): v is JsonObject => typeof v === "object" && v !== null && !Array.isArray(v);
const list = (v: unknown): Json[] => (Array.isArray(v) ? v : []);
const strings = (v: unknown): string[] => list(v).filter((x): x is string => typeof x === "string");

export interface Placement {
  document: JsonObject;
  /** The form that placement created or first filled, else null. */
  createdFormId: string | null;
}

const isFieldForm = (step: Json): step is JsonObject =>
  isObj(step) && step.op === "collect-fields" && !isSystemRole(step.role);

function withRowOrder(step: JsonObject, fields: string[], order: string[]): JsonObject {
  const { layoutOrder: _old, ...rest } = step;
  const rows = formRowOrder(fields, list(step.show), order);
  return rows ? { ...rest, fields, layoutOrder: rows } : { ...rest, fields };
}

function withLayout(guide: JsonObject, fieldId: string, stepId: string, order: number, position?: { x: number; y: number }): JsonObject {
  const layout = isObj(guide.layout) ? guide.layout : {};
  const steps = isObj(layout.steps) ? layout.steps : {};
  const fields = isObj(layout.fields) ? layout.fields : {};
  return {
    ...guide,
    layout: {
      ...layout,
      steps: position && !isObj(steps[stepId]) ? { ...steps, [stepId]: position } : steps,
      fields: { ...fields, [fieldId]: { stepId, order } },
    },
  };
}

export function placeFieldInForm(document: JsonObject, fieldId: string, targetFormId: string | null): Placement {
  const doc = list(document.flowGuides).length > 0 ? document : ensureFlowGuide(document);
  const guides = list(doc.flowGuides);
  const guide = guides[0];
  if (!isObj(guide)) return { document: doc, createdFormId: null };
  const steps = list(guide.steps);
  if (steps.some((s) => isFieldForm(s) && strings(s.fields).includes(fieldId))) return { document: doc, createdFormId: null };

  const replaceGuide = (next: JsonObject) => ({ ...doc, flowGuides: [next, ...guides.slice(1)] });
  const replaceStep = (index: number, step: JsonObject) => steps.map((s, i) => (i === index ? step : s));

  const target = steps.findIndex((s) => isFieldForm(s) && targetFormId !== null && s.id === targetFormId);
  if (target >= 0) {
    const step = steps[target] as JsonObject;
    const old = strings(step.fields);
    const oldOrder = Array.isArray(step.layoutOrder) ? strings(step.layoutOrder) : (formRowOrder(old, list(step.show), []) ?? []);
    const placed = withRowOrder(step, [...old, fieldId], [...oldOrder, fieldId]);
    const next = withLayout({ ...guide, steps: replaceStep(target, placed) }, fieldId, String(step.id), old.length);
    return { document: replaceGuide(next), createdFormId: null };
  }

  const empty = steps.findIndex((s) => isFieldForm(s) && typeof s.id === "string" && s.id !== "" && strings(s.fields).length === 0);
  if (empty >= 0) {
    const step = steps[empty] as JsonObject;
    const placed = withRowOrder(step, [fieldId], [...strings(step.layoutOrder), fieldId]);
    const id = String(step.id);
    const next = withLayout({ ...guide, steps: replaceStep(empty, placed) }, fieldId, id, 0, { x: 80, y: 80 });
    return { document: replaceGuide(next), createdFormId: id };
  }

  const id = newUuid();
  const labels = steps.filter(isObj).map((s) => (typeof s.label === "string" ? s.label : ""));
  const form = { op: "collect-fields", id, label: nextUnnamedFormLabel(labels), fields: [fieldId], layoutOrder: [fieldId], role: "Starter" };
  const roles = strings(guide.roles);
  const grown = { ...guide, steps: [...steps, form], roles: roles.includes("Starter") ? roles : [...roles, "Starter"] };
  const next = withLayout(grown, fieldId, id, 0, defaultFormPosition(steps.length));
  return { document: replaceGuide(next), createdFormId: id };
}

export interface AddedField extends Placement {
  fieldId: string;
}

export function addFieldToDocument(document: JsonObject, targetFormId: string | null, profileId: string | undefined): AddedField {
  const fields = list(document.fields);
  const taken = new Set(fields.filter(isObj).map((f) => f.fieldId));
  let fieldId = newUuid();
  while (taken.has(fieldId)) fieldId = newUuid();
  const field: JsonObject = { fieldId, label: `Field ${fields.length + 1}` };
  if (profileId !== undefined) field.uses = profileId;
  const placement = placeFieldInForm({ ...document, fields: [...fields, field] }, fieldId, targetFormId);
  return { ...placement, fieldId };
}
