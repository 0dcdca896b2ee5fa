// The one way from the page to the back end. Each operation calls the shell's bridge once and hands
// back its promise untouched: callers see the command's JSON result or its error text.

import type {
  ApplyOut,
  DefinitionPackLibraryEntry,
  DraftDocument,
  DraftSummary,
  FieldPatchIn,
  FolderPickerOptions,
  FormSpecOut,
  Json,
  JsonObject,
  MonitorOut,
  PackageSummary,
  PublishResult,
  RegistryPublishOutcome,
  RegistryUnpublishOutcome,
  SimulateIntentOut,
  StageOut,
  ValidateResult,
  VeldricSettingsDto,
} from "./records.ts";

export type Invoke = (command: string, args: Record<string, unknown>, options?: unknown) => Promise<unknown>;

declare global {
  interface Window {
    __veldric__?: { invoke: Invoke };
  }
}

function bridge(): Invoke {
  const shell = typeof window === "undefined" ? undefined : window.__veldric__;
  if (!shell || typeof shell.invoke !== "function") {
    return () => Promise.reject("the command bridge is not available");
  }
  return shell.invoke.bind(shell);
}

export const WORKFLOW_RUNS_DATASET = "analytics.workflow_runs.v1";

export interface CommandClient {
  listBuiltins(): Promise<PackageSummary[]>;
  listInventoriableThingTypes(): Promise<PackageSummary[]>;
  listDefinitionPacks(): Promise<DefinitionPackLibraryEntry[]>;
  listFieldProfiles(): Promise<PackageSummary[]>;
  listLocalPackages(): Promise<PackageSummary[]>;
  listDrafts(): Promise<DraftSummary[]>;
  loadBuiltin(id: string): Promise<JsonObject>;
  loadLocalPackage(id: string): Promise<JsonObject>;
  loadDraft(draftId: string): Promise<DraftDocument>;
  saveDraft(draftId: string | null, packageId: string, document: Json): Promise<DraftDocument>;
  validateDocument(document: Json): Promise<ValidateResult>;
  canonicalHash(document: unknown): Promise<string>;
  publishLocal(document: Json): Promise<PublishResult>;
  publishToRegistry(document: Json): Promise<RegistryPublishOutcome>;
  unpublishFromRegistry(packageId: string): Promise<RegistryUnpublishOutcome>;
  getVeldricSettings(): Promise<VeldricSettingsDto>;
  setVeldricSettings(registryPublishToken: string | null, registryUrl: string | null): Promise<VeldricSettingsDto>;
  exportDefinitionsDir(targetDir: string): Promise<number>;
  sessionStart(document: Json): Promise<[string, FormSpecOut]>;
  sessionStage(sessionId: string, patches: FieldPatchIn[]): Promise<StageOut>;
  sessionApply(
    sessionId: string,
    decisionId: string,
    patches: FieldPatchIn[],
    selectedAdvanceTo?: string[],
  ): Promise<ApplyOut>;
  sessionResolveWait(sessionId: string, formBoxId: string): Promise<ApplyOut>;
  openSimulateIntent(definitionDraftId: string, datasetId?: string): Promise<SimulateIntentOut>;
  analyticsOpenMonitor(packageId: string): Promise<MonitorOut>;
  pickFolder(options: FolderPickerOptions): Promise<string | string[] | null>;
}

export function createCommandClient(invoke: Invoke = bridge()): CommandClient {
  // The result types are what the commands promise; the bridge itself hands back plain JSON.
  const call = <T>(command: string, args: Record<string, unknown> = {}) => invoke(command, args) as Promise<T>;
  return {
    listBuiltins: () => call("list_builtins"),
    listInventoriableThingTypes: () => call("list_inventoriable_thing_types"),
    listDefinitionPacks: () => call("list_definition_packs"),
    listFieldProfiles: () => call("list_field_profiles"),
    listLocalPackages: () => call("list_local_packages"),
    listDrafts: () => call("list_drafts"),
    loadBuiltin: (id) => call("load_builtin", { id }),
    loadLocalPackage: (id) => call("load_local_package", { id }),
    loadDraft: (draftId) => call("load_draft", { draftId }),
    saveDraft: (draftId, packageId, document) => call("save_draft", { draftId, packageId, document }),
    validateDocument: (document) => call("validate_document", { document }),
    canonicalHash: (document) => call("canonical_hash", { document }),
    publishLocal: (document) => call("publish_local", { document }),
    publishToRegistry: (document) => call("publish_to_registry", { document }),
    unpublishFromRegistry: (packageId) => call("unpublish_from_registry", { packageId }),
    getVeldricSettings: () => call("get_veldric_settings"),
    setVeldricSettings: (registryPublishToken, registryUrl) =>
      call("set_veldric_settings", { registryPublishToken, registryUrl }),
    exportDefinitionsDir: (targetDir) => call("export_definitions_dir", { targetDir }),
    sessionStart: (document) => call("session_start", { document, fieldsJson: null }),
    sessionStage: (sessionId, patches) => call("session_stage", { sessionId, patches }),
    sessionApply: (sessionId, decisionId, patches, selectedAdvanceTo = []) =>
      call("session_apply", { sessionId, decisionId, patches, selectedAdvanceTo }),
    sessionResolveWait: (sessionId, formBoxId) => call("session_resolve_wait", { sessionId, formBoxId }),
    openSimulateIntent: (definitionDraftId, datasetId = WORKFLOW_RUNS_DATASET) =>
      call("open_simulate_intent", { definitionDraftId, datasetId, mode: "hypothetical" }),
    analyticsOpenMonitor: (packageId) => call("analytics_open_monitor", { packageId }),
    pickFolder: (options) => call("plugin:dialog|open", { options: Object.freeze(options) }),
  };
}

// A rejection is the command's error text; anything else the bridge might throw is shown as text too.
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}
