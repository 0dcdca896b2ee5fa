// The Library's lists: asked for once at start (or taken from the page's own early request) and
// again after every save; only the newest request's answer is shown. The canvas's script is wanted
// once the Library has been painted.
import { useEffect, useRef, useState } from "react";
import { errorText, type CommandClient } from "../../bridge/command-client.ts";
import { requestLibrary, type LibraryPreload } from "./library-load.ts";
import { useCanvasAfterLibrary } from "./library-shown.ts";
import type { Reporting, WorkspaceDispatch } from "./workspace-report.ts";
import { EMPTY_LISTS, type WorkspaceLists } from "./workspace-state.ts";

export function useLibrary(client: CommandClient, preload: LibraryPreload | undefined, lists: WorkspaceLists, dispatch: WorkspaceDispatch, report: Reporting) {
  const libraryRequest = useRef(0);
  const [libraryFailed, setLibraryFailed] = useState(false);

  // The first load may be one the page started before this workspace existed.
  const loadLibrary = (requested: Promise<WorkspaceLists> = requestLibrary(client)) => {
    const request = ++libraryRequest.current;
    requested.then(
      (answered) => {
        if (request === libraryRequest.current) dispatch({ type: "listsLoaded", lists: answered });
      },
      (reason: unknown) => {
        if (request !== libraryRequest.current) return;
        report.status(errorText(reason));
        setLibraryFailed(true);
      },
    );
  };

  const loadLibraryOnce = useRef(() => loadLibrary(preload?.take()));
  useEffect(() => loadLibraryOnce.current(), []);

  const canvasWanted = useCanvasAfterLibrary(lists !== EMPTY_LISTS, libraryFailed);
  return { loadLibrary, canvasWanted };
}
