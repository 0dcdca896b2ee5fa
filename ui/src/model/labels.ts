// A form's title and a field's name as the user types them: trimmed, and left out when blank.
import { fieldById } from "./fields.ts";
import { mapSteps, stepId, updateGuide } from "./guide.ts";
import { isObject, member, textOf, withKeys, type JsonObject } from "./json.ts";
import { replaceField } from "./document-ops.ts";
import { trim } from "./text.ts";

const labelOrNone = (text: string): string | undefined => (trim(text) === "" ? undefined : trim(text));

/** A form's new title: the trimmed text, or no label when it is blank; the same document when unchanged. */
export function commitFormTitle(document: JsonObject, guideId: string | undefined, formId: string, text: string): JsonObject {
  const label = labelOrNone(text);
  return updateGuide(document, guideId, (guide) =>
    mapSteps(guide, (step) => {
      if (stepId(step) !== formId || !isObject(step) || textOf(member(step, "label")) === label) return step;
      return withKeys(step, { label });
    }),
  );
}

export function commitFieldLabel(document: JsonObject, fieldId: string, text: string): JsonObject {
  const field = fieldById(document, fieldId);
  if (!field) return document;
  const label = labelOrNone(text);
  if (textOf(member(field, "label")) === label) return document;
  return replaceField(document, fieldId, withKeys(field, { label }));
}

