// How the workspace's handlers report: a status line, an error in the words the user sees, busy.
import type { Dispatch } from "react";
import { errorText } from "../../bridge/command-client.ts";
import { displayErrorText } from "../../model/text-kinds.ts";
import type { WorkspaceAction } from "./workspace-state.ts";

export type WorkspaceDispatch = Dispatch<WorkspaceAction>;

export interface Reporting {
  status: (text: string) => void;
  showError: (reason: unknown) => void;
  setBusy: (busy: boolean) => void;
}

export function reporting(dispatch: WorkspaceDispatch): Reporting {
  const status = (text: string) => dispatch({ type: "status", status: text });
  return {
    status,
    showError: (reason) => status(displayErrorText(errorText(reason))),
    setBusy: (busy) => dispatch({ type: "busy", busy }),
  };
}
