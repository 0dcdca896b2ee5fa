// The shapes of the command results the screens read, by their camelCase keys. The back end writes an
// absent optional value as null.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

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

// Session results are read by the Test Runner field by field; their records stay open here.
export type FormSpecOut = JsonObject;
export type StageOut = JsonObject;
export type ApplyOut = JsonObject;

export interface FolderPickerOptions {
  directory: boolean;
  multiple: boolean;
  title: string;
}
