import { useState } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import { AnalyticsWorkspace } from "../analytics/index.ts";
import { DefinitionWorkspace, type LibraryPreload } from "../workspace/index.ts";
import { AppFrame, type Workspace } from "./AppFrame.tsx";
import { intentBanner, parseIntent } from "./intent.ts";

// The page's root: the current workspace and the banner. Only the current workspace exists, so
// switching away discards the other with all its state.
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
      {workspace === "definition" ? <DefinitionWorkspace client={client} library={library} /> : <AnalyticsWorkspace client={client} />}
    </AppFrame>
  );
}
