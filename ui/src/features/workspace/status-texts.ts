// The status line's texts for each workspace action.
import type { PublishResult, RegistryPublishOutcome, RegistryUnpublishOutcome, ValidateResult } from "../../bridge/records.ts";
import { displayErrorText } from "../../model/text-kinds.ts";

const hash12 = (hash: string) => `${hash.slice(0, 12)}…`;

export type OpenSource = "built-in" | "pack" | "local" | "draft";

export function openedStatus(source: OpenSource, id: string): string {
  switch (source) {
    case "built-in":
      return `Opened built-in ${id}`;
    case "pack":
      return `Opened pack process ${id}`;
    case "local":
      return `Opened local ${id}`;
    case "draft":
      return `Opened draft ${id}`;
  }
}

export function fieldProfileStatus(id: string): string {
  return `"${id}" is a field profile — open a Thing type to edit a FlowGuide canvas.`;
}

export function draftExistsStatus(packageId: string): string {
  return `A draft of ${packageId} already exists: open it from Drafts or change the Package id`;
}

export function validateStatus(result: ValidateResult): string {
  const first = result.ok
    ? `Valid · hash ${hash12(result.contentHash)}`
    : `Errors: ${result.errors.map(displayErrorText).join("; ")}`;
  return result.guideIssues.length === 0 ? first : `${first}\nGuide: ${result.guideIssues.map(displayErrorText).join("; ")}`;
}

export function saveLocalStatus(result: PublishResult): string {
  const lines = [
    `Saved local package ${result.id} · hash ${hash12(result.contentHash)}${result.technicallyVerified ? " · verified" : " · missing deps"}`,
  ];
  if (result.bumpedFrom) lines.push(`Version bumped ${result.bumpedFrom} → ${result.id}`);
  lines.push(
    result.orvaneExportPath
      ? `Orvane: ${result.orvaneExportPath}`
      : "Orvane: not exported (set TARNIVO_DEFINITIONS_DIR or run from monorepo)",
  );
  return lines.join("\n");
}

export function publishStatus(outcome: RegistryPublishOutcome): string {
  return [
    `Published ${outcome.id} to registry`,
    outcome.contentHash ? ` · hash ${hash12(outcome.contentHash)}` : "",
    outcome.technicallyVerified ? " · verified" : "",
    outcome.alreadyPresent ? " · already on list" : "",
  ].join("");
}

export function unpublishStatus(outcome: RegistryUnpublishOutcome): string {
  return outcome.unpublished
    ? `Unpublished ${outcome.id} from registry list (bytes retained)`
    : `${outcome.id} was already off the published list`;
}

export function exportStatus(count: number, folder: string): string {
  return `Exported ${count} package(s) to ${folder}`;
}
