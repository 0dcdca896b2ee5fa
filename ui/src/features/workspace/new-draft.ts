// The document a fresh workspace and "New" start with. Every untitled draft shares one package id,
// which is why a first save checks the Drafts list (see draftConflict).
import type { JsonObject } from "../../bridge/records.ts";
import { nextUnnamedFormLabel } from "../../model/form-names.ts";
import { newUuid } from "../../model/ids.ts";

export const UNTITLED_PACKAGE_ID = "@local/untitled@0.1.0";

export function newUntitledDraft(formId: string): JsonObject {
  return {
    id: UNTITLED_PACKAGE_ID,
    label: "Untitled",
    fields: [],
    flowGuides: [
      {
        id: "main",
        label: "Main",
        roles: ["Starter"],
        steps: [{ op: "collect-fields", id: formId, label: nextUnnamedFormLabel([]), fields: [], role: "Starter" }],
        edges: [],
        layout: { steps: { [formId]: { x: 80, y: 80 } }, fields: {} },
      },
    ],
  };
}

/** A new untitled draft with its first form's id. */
export function freshDraft(): { document: JsonObject; formId: string } {
  const formId = newUuid();
  return { document: newUntitledDraft(formId), formId };
}

export const PREFERRED_FIELD_PROFILE = "@varirev/multiline-text@1.0.0";

export function defaultFieldProfile(profiles: { id: string }[]): string | undefined {
  return profiles.some((p) => p.id === PREFERRED_FIELD_PROFILE) ? PREFERRED_FIELD_PROFILE : profiles[0]?.id;
}
