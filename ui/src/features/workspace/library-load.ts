// The Library's five lists, asked for together. The page asks for them as it starts, before its
// first render, so that the answers are on their way while the script renders the workspace.
import type { CommandClient } from "../../bridge/command-client.ts";
import type { WorkspaceLists } from "./workspace-state.ts";

/** The performance mark set when the Library first shows its lists. */
export const LIBRARY_SHOWN_MARK = "library-shown";

export function requestLibrary(client: CommandClient): Promise<WorkspaceLists> {
  return Promise.all([
    client.listBuiltins(),
    client.listDefinitionPacks(),
    client.listLocalPackages(),
    client.listDrafts(),
    client.listFieldProfiles(),
  ]).then(([builtins, packs, locals, drafts, profiles]) => ({ builtins, packs, locals, drafts, profiles }));
}

/** Lists asked for ahead of the workspace, handed to the first workspace that takes them. */
export interface LibraryPreload {
  take(): Promise<WorkspaceLists> | undefined;
}

export function preloadLibrary(client: CommandClient): LibraryPreload {
  let pending: Promise<WorkspaceLists> | undefined = requestLibrary(client);
  // The workspace reports a failure once it takes the answer; until then it is not unhandled.
  pending.catch(() => undefined);
  return {
    take() {
      const taken = pending;
      pending = undefined;
      return taken;
    },
  };
}
