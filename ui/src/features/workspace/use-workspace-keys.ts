// The workspace's keys: Ctrl or Cmd with Z restores the last snapshot, Delete deletes the selected
// field or form. Neither acts while the workspace is hidden, in a text field, or on a selection the
// canvas does not show.
import { useEffect, useRef, type RefObject } from "react";
import type { SelectionSeen } from "./canvas-slot.tsx";
import { isDeleteKey, isEditableTarget, isUndoKey } from "./keys.ts";
import type { WorkspaceDispatch } from "./workspace-report.ts";
import { deleteSelection, undoLast, type WorkspaceState } from "./workspace-state.ts";

export function useWorkspaceKeys(state: WorkspaceState, dispatch: WorkspaceDispatch, shown: boolean, selectionSeen: RefObject<SelectionSeen | null>) {
  // Handlers of user events read the state of the render they were made in: discrete events always
  // see the latest one.
  const showing = useRef(shown);
  showing.current = shown;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!showing.current || isEditableTarget(event.target)) return;
      if (isUndoKey(event)) {
        if (undoLast(state) === null) return;
        event.preventDefault();
        dispatch({ type: "undo" });
      } else if (isDeleteKey(event)) {
        const { form, field } = state.selection;
        if (selectionSeen.current?.(form, field) === false || deleteSelection(state) === null) return;
        event.preventDefault();
        dispatch({ type: "deleteKey" });
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [state, dispatch, selectionSeen]);
}
