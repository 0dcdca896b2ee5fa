import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createCommandClient } from "./bridge/command-client.ts";
import { Root } from "./features/frame/index.ts";
import "./styles.css";

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Root client={createCommandClient()} />
    </StrictMode>,
  );
}
