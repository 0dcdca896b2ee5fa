import { memo } from "react";
import type { DraftSummary, PackageSummary } from "../../bridge/records.ts";
import { isActiveDraft, itemText, reduceLibrary, type LibraryLists } from "./library-items.ts";

export interface LibraryPanelProps {
  lists: LibraryLists;
  activeId: string;
  onNewDraft: () => void;
  onOpenDraft: (draftId: string) => void;
  onOpenPackProcess: (id: string) => void;
  onOpenLocal: (id: string) => void;
  onOpenBuiltin: (id: string) => void;
}

function Item({ label, id, active, nested, onOpen }: { label: string | null; id: string; active: boolean; nested?: boolean; onOpen: () => void }) {
  const { title, version } = itemText(label, id);
  const classes = ["library-item", nested ? "library-item--nested" : "", active ? "active" : ""].filter(Boolean).join(" ");
  return (
    <li>
      <button type="button" className={classes} onClick={onOpen}>
        <span className="library-item__title">{title}</span>
        {version !== undefined && <span className="library-item__version">{version}</span>}
      </button>
    </li>
  );
}

function PackageList({ entries, activeId, empty, onOpen }: { entries: PackageSummary[]; activeId: string; empty?: string; onOpen: (id: string) => void }) {
  return (
    <ul>
      {entries.length === 0 && empty !== undefined && <li className="muted">{empty}</li>}
      {entries.map((entry) => (
        <Item key={entry.id} label={entry.label} id={entry.id} active={activeId === entry.id} onOpen={() => onOpen(entry.id)} />
      ))}
    </ul>
  );
}

function DraftList({ drafts, activeId, onOpen }: { drafts: DraftSummary[]; activeId: string; onOpen: (draftId: string) => void }) {
  return (
    <ul>
      {drafts.length === 0 && <li className="muted">No drafts yet</li>}
      {drafts.map((draft) => (
        <Item key={draft.draftId} label={draft.label} id={draft.packageId} active={isActiveDraft(activeId, draft)} onOpen={() => onOpen(draft.draftId)} />
      ))}
    </ul>
  );
}

// Drawn again only when its props change: a command's status line or busy mark leaves it as it was.
export const LibraryPanel = memo(function LibraryPanel(props: LibraryPanelProps) {
  const { drafts, packs, locals, builtins } = reduceLibrary(props.lists);
  const { activeId } = props;
  return (
    <aside className="library">
      <div className="row">
        <h2>Library</h2>
        <button type="button" className="btn-primary btn-sm" onClick={props.onNewDraft}>
          New
        </button>
      </div>
      <h3>Drafts</h3>
      <DraftList drafts={drafts} activeId={activeId} onOpen={props.onOpenDraft} />
      <h3>Packs</h3>
      {packs.length === 0 && <p className="muted library-pack-empty">No bundled packs</p>}
      {packs.map((pack) => (
        <div key={pack.packId} className="library-pack">
          <div className="library-pack__header" title={pack.description ?? undefined}>
            <span className="library-pack__title">{pack.label}</span>
          </div>
          <ul className="library-pack__processes">
            {pack.processes.length === 0 && <li className="muted">No process definitions</li>}
            {pack.processes.map((process) => (
              <Item key={process.id} label={process.label} id={process.id} nested active={activeId === process.id} onOpen={() => props.onOpenPackProcess(process.id)} />
            ))}
          </ul>
        </div>
      ))}
      <h3>Local packages</h3>
      <PackageList entries={locals} activeId={activeId} empty="None saved locally yet" onOpen={props.onOpenLocal} />
      <h3>Built-ins</h3>
      <PackageList entries={builtins} activeId={activeId} onOpen={props.onOpenBuiltin} />
    </aside>
  );
});
