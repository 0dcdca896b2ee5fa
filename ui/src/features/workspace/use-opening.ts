// Opening a definition (a draft, a pack's process, a local package or a built-in) and making a new
// draft: only the newest request opens, and a new draft wins over any still loading.
import { useRef } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import { applyPositions, type LayoutStorage } from "../../model/layout-cache.ts";
import { isObject } from "../../model/json.ts";
import { normalizeFlowGuides } from "../../model/normalize.ts";
import { rewriteTextKinds } from "../../model/text-kinds.ts";
import { freshDraft } from "./new-draft.ts";
import { fieldProfileStatus, openedStatus, type OpenSource } from "./status-texts.ts";
import type { Reporting, WorkspaceDispatch } from "./workspace-report.ts";
import { firstGuideForms } from "./workspace-state.ts";

export function useOpening(client: CommandClient, storage: LayoutStorage, dispatch: WorkspaceDispatch, report: Reporting) {
  const openRequest = useRef(0);

  const open = (source: OpenSource, id: string) => {
    const request = ++openRequest.current;
    const load: Promise<{ document: unknown; draftId: string | null }> =
      source === "draft"
        ? client.loadDraft(id).then((draft) => ({ document: draft.document, draftId: draft.draftId }))
        : (source === "local" ? client.loadLocalPackage(id) : client.loadBuiltin(id)).then((document) => ({ document, draftId: null }));
    load.then(
      ({ document, draftId }) => {
        if (request !== openRequest.current) return;
        if (!isObject(document)) return report.showError(`${id} is not a definition document`);
        const normalized = rewriteTextKinds(normalizeFlowGuides(document));
        if ((source === "built-in" || source === "pack") && "shape" in normalized && !("fields" in normalized)) {
          return report.status(fieldProfileStatus(id));
        }
        const positioned = applyPositions(storage, normalized, draftId ?? undefined);
        const formId = firstGuideForms(positioned)[0]?.id;
        dispatch({
          type: "opened",
          document: positioned,
          draftId,
          formId: typeof formId === "string" ? formId : null,
          status: openedStatus(source, draftId ?? id),
        });
      },
      (reason: unknown) => {
        if (request === openRequest.current) report.showError(reason);
      },
    );
  };

  const newDraft = () => {
    openRequest.current += 1; // a document still loading would replace the new draft
    const { document, formId } = freshDraft();
    dispatch({ type: "opened", document, draftId: null, formId, status: "New draft" });
  };

  return { open, newDraft };
}
