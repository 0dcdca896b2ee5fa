import type { EdgeKind } from "./canvas-slot.tsx";
import type { MainView } from "./workspace-state.ts";

export interface ToolbarProps {
  busy: boolean;
  edgeKind: EdgeKind;
  mainView: MainView;
  onSaveDraft: () => void;
  onValidate: () => void;
  onPublish: () => void;
  onUnpublish: () => void;
  onSaveLocal: () => void;
  onExport: () => void;
  onEdgeKind: (kind: EdgeKind) => void;
  onMainView: (view: MainView) => void;
  onAutoLayout: () => void;
}

function Segment<T extends string>({ label, value, options, onChoose }: { label: string; value: T; options: [T, string][]; onChoose: (v: T) => void }) {
  return (
    <div className="segmented" role="group" aria-label={label}>
      {options.map(([option, caption]) => (
        <button key={option} type="button" className={option === value ? "active" : undefined} aria-pressed={option === value} onClick={() => onChoose(option)}>
          {caption}
        </button>
      ))}
    </div>
  );
}

// Validate and Export stay usable while another action runs: they change nothing in the document.
export function Toolbar(props: ToolbarProps) {
  const { busy } = props;
  return (
    <div className="toolbar">
      <div className="toolbar-group">
        <button type="button" className="btn-primary" disabled={busy} onClick={props.onSaveDraft}>
          Save draft
        </button>
        <button type="button" onClick={props.onValidate}>
          Validate
        </button>
        <button type="button" className="btn-accent" disabled={busy} onClick={props.onPublish}>
          Publish
        </button>
        <button type="button" disabled={busy} onClick={props.onUnpublish}>
          Unpublish
        </button>
        <button type="button" disabled={busy} title="Write immutable package under Veldric data root and optionally export for Orvane" onClick={props.onSaveLocal}>
          Save local
        </button>
        <button type="button" onClick={props.onExport}>
          Export for Orvane
        </button>
      </div>
      <span className="sep" />
      <div className="toolbar-group">
        <span className="toolbar-label">Edge</span>
        <Segment label="Edge kind" value={props.edgeKind} options={[["always", "Always"], ["choice", "Choice"]]} onChoose={props.onEdgeKind} />
      </div>
      <span className="sep" />
      <div className="toolbar-group">
        <span className="toolbar-label">View</span>
        <Segment
          label="Main view"
          value={props.mainView}
          options={[["canvas", "Canvas"], ["runner", "Test Runner"], ["source", "Source"]]}
          onChoose={props.onMainView}
        />
        <button type="button" disabled={busy} title="Rearrange FormBoxes with automatic layered layout" onClick={props.onAutoLayout}>
          Auto layout
        </button>
      </div>
    </div>
  );
}
