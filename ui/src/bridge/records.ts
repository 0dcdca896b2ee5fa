// The shapes of the command results the screens read, by their camelCase keys. The back end writes an
// absent optional value as null.

import type { Json, JsonObject } from "../model/json.ts";

export type { Json, JsonObject };

export interface PackageSummary {
  id: string;
  source: string;
  contentHash: string | null;
  label: string | null;
}

export interface DraftSummary {
  draftId: string;
  packageId: string;
  label: string | null;
  updatedAt: string;
}

export interface DraftDocument {
  draftId: string;
  packageId: string;
  document: JsonObject;
  updatedAt: string;
}

export interface DefinitionPackLibraryEntry {
  packId: string;
  label: string;
  description: string | null;
  processes: PackageSummary[];
}

export interface ValidateResult {
  ok: boolean;
  errors: string[];
  guideIssues: string[];
  contentHash: string;
}

export interface PublishResult {
  id: string;
  contentHash: string;
  technicallyVerified: boolean;
  missingDeps: string[];
  guideIssues: string[];
  orvaneExportPath: string | null;
  bumpedFrom: string | null;
}

export interface RegistryPublishOutcome {
  id: string;
  contentHash: string;
  technicallyVerified: boolean;
  alreadyPresent: boolean;
}

export interface RegistryUnpublishOutcome {
  id: string;
  unpublished: boolean;
}

export interface VeldricSettingsDto {
  registryUrl: string;
  registryPublishToken: string;
  tokenConfigured: boolean;
}

export interface FormBoxStatsDto {
  formBoxId: string;
  countByStatus: Record<string, number>;
}

export interface MonitorOut {
  definitionId: string;
  document: JsonObject;
  formBoxStats: FormBoxStatsDto[];
  mode: string;
  packageId: string;
  partitionCount: number;
}

export interface SimulateIntentOut {
  datasetId: string;
  definitionDraftId: string;
  intent: string;
  message: string;
  mode: string;
  partitionCount: number | null;
  status: string;
}

export interface FieldPatchIn {
  fieldId: string;
  valueJson: string | null;
}

export interface ViolationOut {
  fieldId: string;
  path: string | null;
  rule: string;
  level: string;
  message: string;
}

export interface ResolvedFieldOut {
  fieldId: string;
  label: string | null;
  help: string | null;
  required: boolean;
  shapeKind: string;
  options: Json[] | null;
}

export interface LayoutItemOut {
  kind: string;
  id: string;
  label: string | null;
}

export interface ChoiceOptionOut {
  to: string;
  label: string;
}

export interface DecisionOut {
  id: string;
  label: string;
  fromFormBox: string;
  advances: boolean;
  advanceTo: string[];
  enabled: boolean;
  blocking: ViolationOut[];
}

export interface ActiveFormBoxOut {
  id: string;
  label: string | null;
  role: string | null;
  publish: boolean;
  fields: ResolvedFieldOut[];
  layout: LayoutItemOut[];
  alwaysOptions: ChoiceOptionOut[];
  choiceOptions: ChoiceOptionOut[];
  canContinueWithoutChoice: boolean;
  chooseMin: number;
  chooseMax: number;
  alwaysOutCount: number;
  outCount: number;
  decisions: DecisionOut[];
}

export interface FormSpecOut {
  flowGuideId: string;
  flowGuideLabel: string | null;
  collectLabel: string | null;
  fields: ResolvedFieldOut[];
  layout: LayoutItemOut[];
  decisions: DecisionOut[];
  activeBoxes: ActiveFormBoxOut[];
  formProgress: Record<string, string>;
  formBoxLabels: Record<string, string>;
  runCompleted: boolean;
}

export interface TriggerIntentOut {
  fromFormBox: string;
  definitionId: string;
  mode: string;
  label: string | null;
}

export interface StageOut {
  violations: ViolationOut[];
  form: FormSpecOut;
}

export interface ApplyOut {
  applied: boolean;
  runCompleted: boolean;
  formProgress: Record<string, string>;
  blocking: ViolationOut[];
  form: FormSpecOut;
  triggerIntents: TriggerIntentOut[];
}

export interface FolderPickerOptions {
  directory: boolean;
  multiple: boolean;
  title: string;
}
