import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { PackageSummary } from "../../bridge/records.ts";
import { LibraryPanel } from "./LibraryPanel.tsx";
import type { LibraryLists } from "./library-items.ts";

afterEach(cleanup);

const pkg = (id: string, label: string | null = null, source = "local"): PackageSummary => ({ id, source, contentHash: null, label });

const lists: LibraryLists = {
  drafts: [
    { draftId: "d1", packageId: "@local/untitled@0.1.0", label: "Untitled", updatedAt: "100" },
    { draftId: "d2", packageId: "@acme/order@1.0.0", label: "  ", updatedAt: "200" },
  ],
  packs: [
    { packId: "bike", label: "Bike shop", description: "Repairs and rentals", processes: [pkg("@varirev/repair@1.0.0", "Repair", "pack")] },
    { packId: "empty", label: "Empty pack", description: null, processes: [] },
  ],
  locals: [pkg("@acme/order@1.2.0", "Order"), pkg("@acme/order@1.10.0", "Order"), pkg("@acme/ship@0.1.0", "Ship")],
  builtins: [pkg("plain-id", "No slash", "built-in"), pkg("@varirev/unit@1.0.0", "", "built-in")],
};

function renderLibrary(activeId: string, lists_: LibraryLists = lists) {
  const opened: string[] = [];
  render(
    <LibraryPanel
      lists={lists_}
      activeId={activeId}
      onNewDraft={() => opened.push("new")}
      onOpenDraft={(id) => opened.push(`draft ${id}`)}
      onOpenPackProcess={(id) => opened.push(`pack ${id}`)}
      onOpenLocal={(id) => opened.push(`local ${id}`)}
      onOpenBuiltin={(id) => opened.push(`built-in ${id}`)}
    />,
  );
  return opened;
}

const items = () => Array.from(document.querySelectorAll(".library-item")).map((b) => b.textContent);

describe("library panel", () => {
  it("lists newest drafts first, packs in order, the highest local version and only namespaced built-ins", () => {
    renderLibrary("");
    expect(items()).toEqual(["@acme/order1.0.0", "Untitled0.1.0", "Repair1.0.0", "Order1.10.0", "Ship0.1.0", "@varirev/unit1.0.0"]);
    expect(screen.getByText("No process definitions")).toBeTruthy();
    expect(screen.getByTitle("Repairs and rentals").textContent).toBe("Bike shop");
  });

  it("shows the empty texts", () => {
    renderLibrary("", { drafts: [], packs: [], locals: [], builtins: [] });
    for (const text of ["No drafts yet", "No bundled packs", "None saved locally yet"]) expect(screen.getByText(text)).toBeTruthy();
  });

  it("marks a draft active by its package id too, and opens each kind by its own action", () => {
    const opened = renderLibrary("@acme/order@1.0.0");
    const active = Array.from(document.querySelectorAll(".library-item.active")).map((b) => b.textContent);
    expect(active).toEqual(["@acme/order1.0.0"]);
    fireEvent.click(within(document.body).getByText("@acme/order"));
    fireEvent.click(screen.getByText("Repair"));
    fireEvent.click(screen.getByText("Ship"));
    fireEvent.click(screen.getByText("@varirev/unit"));
    fireEvent.click(screen.getByRole("button", { name: "New" }));
    expect(opened).toEqual(["draft d2", "pack @varirev/repair@1.0.0", "local @acme/ship@0.1.0", "built-in @varirev/unit@1.0.0", "new"]);
  });
});
