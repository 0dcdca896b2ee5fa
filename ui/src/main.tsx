import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createCommandClient } from "./bridge/command-client.ts";
import { Root } from "./features/frame/index.ts";
import { preloadLibrary } from "./features/workspace/index.ts";
import { narrowFontStacks } from "./font-stacks.ts";
import "./styles.css";

const container = document.getElementById("root");
if (container) {
  const client = createCommandClient();
  // The Library's lists are asked for before the first render; the workspace uses their answers.
  const library = preloadLibrary(client);
  narrowFontStacks(document.documentElement);
  createRoot(container).render(
    <StrictMode>
      <Root client={client} library={library} />
    </StrictMode>,
  );
}
