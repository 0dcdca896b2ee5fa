// The toolbar's commands that send the open document to the back end (save a draft, validate,
// publish locally or to the registry) and the two that do not (withdraw from the registry, export).
// Every sent document first has its text kinds rewritten, which stays even when the command fails.
import { useState } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import { errorText } from "../../bridge/command-client.ts";
import type { JsonObject } from "../../bridge/records.ts";
import { changeOf } from "../../model/commands.ts";
import { withKeys } from "../../model/json.ts";
import { rewriteTextKinds } from "../../model/text-kinds.ts";
import { draftExistsStatus, exportStatus, publishStatus, saveLocalStatus, unpublishStatus, validateStatus } from "./status-texts.ts";
import type { Reporting, WorkspaceDispatch } from "./workspace-report.ts";
import { answer, documentId, edited, type WorkspaceState } from "./workspace-state.ts";

export function useSending(client: CommandClient, state: WorkspaceState, dispatch: WorkspaceDispatch, report: Reporting, loadLibrary: () => void) {
  const { status, showError, setBusy } = report;
  // The documents already free of text kinds. A document is never changed in place, so one found free
  // stays free: sending it again (Validate, then Save draft, then Save local) need not walk it again,
  // which on a large guide costs more than copying it to the back end.
  const [freeOfTextKinds] = useState(() => new WeakSet<JsonObject>());

  const documentToSend = (): JsonObject => {
    const { document } = state;
    if (freeOfTextKinds.has(document)) return document;
    const rewritten = rewriteTextKinds(document);
    if (rewritten !== document) dispatch({ type: "edit", command: changeOf("rewriteTextKinds", rewriteTextKinds) });
    freeOfTextKinds.add(rewritten);
    return rewritten;
  };

  const saveDraft = () => {
    const { draftId, lists, generation } = state;
    const packageId = documentId(state.document);
    // Saving replaces every other draft of the package family, so a first save must not silently
    // drop a listed draft of the same package.
    if (draftId === null && lists.drafts.some((d) => d.packageId === packageId)) {
      return status(draftExistsStatus(packageId));
    }
    setBusy(true);
    const document = documentToSend();
    client
      .saveDraft(draftId, packageId, document)
      .then(
        (saved) => {
          dispatch(answer(generation, `Saved draft ${saved.draftId}`, () => ({ draftId: saved.draftId })));
          loadLibrary();
        },
        showError,
      )
      .finally(() => setBusy(false));
  };

  const validate = () => {
    client.validateDocument(documentToSend()).then((result) => status(validateStatus(result)), showError);
  };

  const publishWith = <T extends { id: string }>(send: (document: JsonObject) => Promise<T>, describe: (answer: T) => string) => {
    const { generation } = state;
    setBusy(true);
    send(documentToSend())
      .then(
        (published) => {
          // The answer names the version it took, which differs from the document's after a bump.
          const renamed = (s: WorkspaceState) =>
            documentId(s.document) === published.id ? {} : edited(s, changeOf("takePublishedId", (d) => withKeys(d, { id: published.id })));
          dispatch(answer(generation, describe(published), renamed));
          loadLibrary();
        },
        showError,
      )
      .finally(() => setBusy(false));
  };

  const unpublish = () => {
    setBusy(true);
    client
      .unpublishFromRegistry(documentId(state.document))
      .then((outcome) => status(unpublishStatus(outcome)), showError)
      .finally(() => setBusy(false));
  };

  const exportForOrvane = () => {
    client
      .pickFolder({ directory: true, multiple: false, title: "Export definitions for TARNIVO_DEFINITIONS_DIR" })
      .then((folder) => {
        if (typeof folder !== "string") return;
        return client.exportDefinitionsDir(folder).then((count) => status(exportStatus(count, folder)));
      })
      .catch((reason: unknown) => status(errorText(reason)));
  };

  return {
    saveDraft,
    validate,
    publish: () => publishWith(client.publishToRegistry, publishStatus),
    saveLocal: () => publishWith(client.publishLocal, saveLocalStatus),
    unpublish,
    exportForOrvane,
  };
}
