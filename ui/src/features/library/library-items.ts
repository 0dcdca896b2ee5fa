// What the Library lists: the newest draft per package family, every pack, the newest local package
// and built-in per coordinate, each shown as a title and a version.
import type { DefinitionPackLibraryEntry, DraftSummary, PackageSummary } from "../../bridge/records.ts";
import { latestDraftPerFamily, latestPerCoordinate, packageVersion } from "../../model/versions.ts";

export interface LibraryLists {
  builtins: PackageSummary[];
  packs: DefinitionPackLibraryEntry[];
  locals: PackageSummary[];
  drafts: DraftSummary[];
}

export interface ItemText {
  title: string;
  version: string | undefined;
}

export function itemText(label: string | null, id: string): ItemText {
  const trimmedLabel = (label ?? "").trim();
  const version = packageVersion(id);
  if (trimmedLabel !== "") return { title: trimmedLabel, version };
  const trimmedId = id.trim();
  const at = trimmedId.lastIndexOf("@");
  const versioned = trimmedId.startsWith("@") && trimmedId.indexOf("/") >= 0 && trimmedId.indexOf("/") < at;
  return { title: versioned ? trimmedId.slice(0, at) : trimmedId, version };
}

export function reduceLibrary(lists: LibraryLists): LibraryLists {
  return {
    drafts: latestDraftPerFamily(lists.drafts),
    packs: lists.packs,
    locals: latestPerCoordinate(lists.locals),
    builtins: latestPerCoordinate(lists.builtins.filter((b) => b.id.includes("/"))),
  };
}

export function isActiveDraft(activeId: string, draft: DraftSummary): boolean {
  return activeId === draft.draftId || activeId === draft.packageId;
}
