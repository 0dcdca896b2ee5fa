// The "New Field" button of every empty form. The canvas asks for them to be worked out again after
// each change of its cells or view; they are drawn again only when one of them moved.
import { useImperativeHandle, useRef, useState, type Ref } from "react";
import type { Graph } from "@antv/x6";
import { canvasState } from "../canvas-state.ts";
import { rectStyle } from "../overlay-geometry.ts";
import { buttonInputsVersion, newFieldEntries, newFieldSpots, sameEntries, updatedSpots, type NewFieldEntry, type NewFieldSpot } from "./new-field-entries.ts";

export interface NewFieldButtonsHandle {
  /** Works the buttons out on `graph`; none without a graph (or in monitor mode). */
  refresh(graph: Graph | null): void;
}

interface NewFieldButtonsProps {
  readonly ref: Ref<NewFieldButtonsHandle>;
  onCreate(formId: string): void;
}

export function NewFieldButtons({ ref, onCreate }: NewFieldButtonsProps) {
  const [entries, setEntries] = useState<readonly NewFieldEntry[]>([]);
  const seen = useRef<{ graph: Graph; forms: number; view: string; spots: readonly NewFieldSpot[] } | null>(null);
  useImperativeHandle(
    ref,
    () => ({
      refresh(graph) {
        if (!graph) {
          seen.current = null;
          return setEntries((old) => (old.length === 0 ? old : []));
        }
        const { forms, view } = buttonInputsVersion(graph);
        const known = seen.current?.graph === graph ? seen.current : null;
        if (known?.view === view) return;
        const spots = !known ? newFieldSpots(graph) : known.forms === forms ? known.spots : updatedSpots(graph, known.spots, canvasState(graph).changedSince(known.forms));
        seen.current = { graph, forms, view, spots };
        const next = newFieldEntries(graph, spots);
        setEntries((old) => (sameEntries(old, next) ? old : next));
      },
    }),
    [],
  );
  return entries.map((entry) => (
    <button
      key={entry.formId}
      type="button"
      className="form-empty-new-field"
      aria-label="New Field"
      style={rectStyle(entry.rect)}
      onMouseDown={(e) => {
        // The press neither reaches the canvas nor takes the focus from an open editor.
        e.preventDefault();
        e.stopPropagation();
      }}
      onClick={(e) => {
        e.stopPropagation();
        onCreate(entry.formId);
      }}
    >
      <span className="form-empty-new-field__plus" aria-hidden="true">
        +
      </span>
      <span>New Field</span>
    </button>
  ));
}
