// The workspace's two window-wide keys. Keys typed into a text field belong to that field.

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

export function isUndoKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "z";
}

export function isDeleteKey(event: KeyboardEvent): boolean {
  return event.key === "Delete" && !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey;
}
