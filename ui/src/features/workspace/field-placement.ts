// Where a field goes when the palette or the Inspector adds it: the named form, else the first empty
// form, else a new form. Always on the first FlowGuide; system forms never take fields.
import type { Json, JsonObject } from "../../bridge/records.ts";
import { defaultFormPosition, nextUnnamedFormLabel } from "../../model/form-names.ts";
import { newUuid } from "../../model/ids.ts";
import { formRowOrder } from "../../model/known-values.ts";
import { ensureFlowGuide } from "../../model/normalize.ts";
import { isSystemRole } from "../../model/roles.ts";
import { isObject, listOf, member, textsOf } from "../../model/json.ts";

export interface Placement {
  document: JsonObject;
  /** The form that placement created or first filled, else null. */
  createdFormId: string | null;
}

const isFieldForm = (step: Json): step is JsonObject =>
  isObject(step) && step.op === "collect-fields" && !isSystemRole(step.role);

function withRowOrder(step: JsonObject, fields: string[], order: string[]): JsonObject {
  const { layoutOrder: _old, ...rest } = step;
  const rows = formRowOrder(fields, listOf(step.show), order);
  return rows ? { ...rest, fields, layoutOrder: rows } : { ...rest, fields };
}

function withLayout(guide: JsonObject, fieldId: string, stepId: string, order: number, position?: { x: number; y: number }): JsonObject {
  const layout = isObject(guide.layout) ? guide.layout : {};
  const steps = isObject(layout.steps) ? layout.steps : {};
  const fields = isObject(layout.fields) ? layout.fields : {};
  return {
    ...guide,
    layout: {
      ...layout,
      steps: position && !isObject(member(steps, stepId)) ? { ...steps, [stepId]: position } : steps,
      fields: { ...fields, [fieldId]: { stepId, order } },
    },
  };
}

export function placeFieldInForm(document: JsonObject, fieldId: string, targetFormId: string | null): Placement {
  const doc = listOf(document.flowGuides).length > 0 ? document : ensureFlowGuide(document);
  const guides = listOf(doc.flowGuides);
  const guide = guides[0];
  if (!isObject(guide)) return { document: doc, createdFormId: null };
  const steps = listOf(guide.steps);
  if (steps.some((s) => isFieldForm(s) && textsOf(s.fields).includes(fieldId))) return { document: doc, createdFormId: null };

  const replaceGuide = (next: JsonObject) => ({ ...doc, flowGuides: [next, ...guides.slice(1)] });
  const replaceStep = (index: number, step: JsonObject) => steps.map((s, i) => (i === index ? step : s));

  const target = steps.findIndex((s) => isFieldForm(s) && targetFormId !== null && s.id === targetFormId);
  if (target >= 0) {
    const step = steps[target] as JsonObject;
    const old = textsOf(step.fields);
    const oldOrder = Array.isArray(step.layoutOrder) ? textsOf(step.layoutOrder) : (formRowOrder(old, listOf(step.show), []) ?? []);
    const placed = withRowOrder(step, [...old, fieldId], [...oldOrder, fieldId]);
    const next = withLayout({ ...guide, steps: replaceStep(target, placed) }, fieldId, String(step.id), old.length);
    return { document: replaceGuide(next), createdFormId: null };
  }

  const empty = steps.findIndex((s) => isFieldForm(s) && typeof s.id === "string" && s.id !== "" && textsOf(s.fields).length === 0);
  if (empty >= 0) {
    const step = steps[empty] as JsonObject;
    const placed = withRowOrder(step, [fieldId], [...textsOf(step.layoutOrder), fieldId]);
    const id = String(step.id);
    const next = withLayout({ ...guide, steps: replaceStep(empty, placed) }, fieldId, id, 0, { x: 80, y: 80 });
    return { document: replaceGuide(next), createdFormId: id };
  }

  const id = newUuid();
  const labels = steps.filter(isObject).map((s) => (typeof s.label === "string" ? s.label : ""));
  const form = { op: "collect-fields", id, label: nextUnnamedFormLabel(labels), fields: [fieldId], layoutOrder: [fieldId], role: "Starter" };
  const roles = textsOf(guide.roles);
  const grown = { ...guide, steps: [...steps, form], roles: roles.includes("Starter") ? roles : [...roles, "Starter"] };
  const next = withLayout(grown, fieldId, id, 0, defaultFormPosition(steps.length));
  return { document: replaceGuide(next), createdFormId: id };
}

export interface AddedField extends Placement {
  fieldId: string;
}

export function addFieldToDocument(document: JsonObject, targetFormId: string | null, profileId: string | undefined): AddedField {
  const fields = listOf(document.fields);
  const taken = new Set(fields.filter(isObject).map((f) => f.fieldId));
  let fieldId = newUuid();
  while (taken.has(fieldId)) fieldId = newUuid();
  const field: JsonObject = { fieldId, label: `Field ${fields.length + 1}` };
  if (profileId !== undefined) field.uses = profileId;
  const placement = placeFieldInForm({ ...document, fields: [...fields, field] }, fieldId, targetFormId);
  return { ...placement, fieldId };
}
