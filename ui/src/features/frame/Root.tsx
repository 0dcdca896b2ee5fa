import { useState } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import { AnalyticsWorkspace } from "../analytics/index.ts";
import { DefinitionWorkspace, type LibraryPreload } from "../workspace/index.ts";
import { AppFrame, type Workspace } from "./AppFrame.tsx";
import { intentBanner, parseIntent } from "./intent.ts";

// The page's root: the current workspace and the banner. The Definition workspace lives as long as
// the page and is only hidden while Analytics is shown, so a visit there loses no unsaved work; the
// Analytics workspace starts afresh each time it is shown.
export function Root({ client, library }: { client: CommandClient; library?: LibraryPreload }) {
  const [workspace, setWorkspace] = useState<Workspace>("definition");
  const [banner, setBanner] = useState<string | null>(null);

  const onIntent = (text: string) => {
    const intent = parseIntent(text);
    setBanner(intentBanner(text, intent));
    if (intent?.kind === "definition/open") setWorkspace("definition");
    if (intent?.kind === "analytics/simulate") setWorkspace("analytics");
  };

  return (
    <AppFrame client={client} workspace={workspace} onWorkspaceChange={setWorkspace} onIntent={onIntent} banner={banner}>
      <DefinitionWorkspace client={client} library={library} hidden={workspace !== "definition"} />
      {workspace === "analytics" && <AnalyticsWorkspace client={client} />}
    </AppFrame>
  );
}
