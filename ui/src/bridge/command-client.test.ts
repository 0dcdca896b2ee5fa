import { describe, expect, it } from "vitest";
import { createCommandClient, type CommandClient } from "./command-client.ts";

function recording() {
  const calls: [string, Record<string, unknown>, unknown][] = [];
  const answer = Promise.resolve("answer");
  const client = createCommandClient((command, args, ...rest) => {
    calls.push([command, args, rest.length]);
    return answer;
  });
  return { calls, answer, client };
}

const doc = { id: "@a/b@1.0.0" };

describe("command client", () => {
  it.each<[string, (c: CommandClient) => Promise<unknown>, string, Record<string, unknown>]>([
    ["list built-ins", (c) => c.listBuiltins(), "list_builtins", {}],
    ["list inventoriable", (c) => c.listInventoriableThingTypes(), "list_inventoriable_thing_types", {}],
    ["list packs", (c) => c.listDefinitionPacks(), "list_definition_packs", {}],
    ["list profiles", (c) => c.listFieldProfiles(), "list_field_profiles", {}],
    ["list local", (c) => c.listLocalPackages(), "list_local_packages", {}],
    ["list drafts", (c) => c.listDrafts(), "list_drafts", {}],
    ["load built-in", (c) => c.loadBuiltin("x"), "load_builtin", { id: "x" }],
    ["load local", (c) => c.loadLocalPackage("x"), "load_local_package", { id: "x" }],
    ["load draft", (c) => c.loadDraft("d"), "load_draft", { draftId: "d" }],
    ["first save", (c) => c.saveDraft(null, "p", doc), "save_draft", { draftId: null, packageId: "p", document: doc }],
    ["validate", (c) => c.validateDocument(doc), "validate_document", { document: doc }],
    ["hash", (c) => c.canonicalHash(doc), "canonical_hash", { document: doc }],
    ["publish local", (c) => c.publishLocal(doc), "publish_local", { document: doc }],
    ["publish registry", (c) => c.publishToRegistry(doc), "publish_to_registry", { document: doc }],
    ["unpublish", (c) => c.unpublishFromRegistry("p"), "unpublish_from_registry", { packageId: "p" }],
    ["read settings", (c) => c.getVeldricSettings(), "get_veldric_settings", {}],
    ["write settings", (c) => c.setVeldricSettings(null, "u"), "set_veldric_settings", { registryPublishToken: null, registryUrl: "u" }],
    ["export", (c) => c.exportDefinitionsDir("/t"), "export_definitions_dir", { targetDir: "/t" }],
    ["session start", (c) => c.sessionStart(doc), "session_start", { document: doc, fieldsJson: null }],
    ["stage", (c) => c.sessionStage("s", []), "session_stage", { sessionId: "s", patches: [] }],
    ["apply", (c) => c.sessionApply("s", "d", []), "session_apply", { sessionId: "s", decisionId: "d", patches: [], selectedAdvanceTo: [] }],
    ["apply picks", (c) => c.sessionApply("s", "d", [], ["b"]), "session_apply", { sessionId: "s", decisionId: "d", patches: [], selectedAdvanceTo: ["b"] }],
    ["resolve wait", (c) => c.sessionResolveWait("s", "f"), "session_resolve_wait", { sessionId: "s", formBoxId: "f" }],
    ["simulate", (c) => c.openSimulateIntent("d"), "open_simulate_intent", { definitionDraftId: "d", datasetId: "analytics.workflow_runs.v1", mode: "hypothetical" }],
    ["monitor", (c) => c.analyticsOpenMonitor("p"), "analytics_open_monitor", { packageId: "p" }],
  ])("%s sends its command and returns the bridge's promise unchanged", (_name, op, command, args) => {
    const { calls, answer, client } = recording();
    expect(op(client)).toBe(answer);
    expect(calls).toEqual([[command, args, 0]]);
  });

  it("freezes the folder picker's options before sending them", () => {
    const { calls, client } = recording();
    const options = { directory: true, multiple: false, title: "t" };
    client.pickFolder(options);
    expect(calls[0]?.[0]).toBe("plugin:dialog|open");
    const sent = calls[0]?.[1].options;
    expect(sent).toBe(options);
    expect(Object.isFrozen(sent)).toBe(true);
  });

  it("passes a rejection through as the error text", async () => {
    const client = createCommandClient(() => Promise.reject("invalid type: null, expected a map"));
    await expect(client.canonicalHash(null)).rejects.toBe("invalid type: null, expected a map");
  });

  it("rejects every call when the page has no bridge", async () => {
    await expect(createCommandClient().canonicalHash({})).rejects.toBe("the command bridge is not available");
  });
});
