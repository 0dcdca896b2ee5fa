import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { createCommandClient } from "./bridge/command-client.ts";

const client = createCommandClient();

function Root() {
  const [answer, setAnswer] = useState("…");
  useEffect(() => {
    let live = true;
    client.canonicalHash(null).then(
      (hash) => live && setAnswer(String(hash)),
      (error: unknown) => live && setAnswer(String(error)),
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <main>
      <h1>Tarnivo Veldric</h1>
      <p>{answer}</p>
    </main>
  );
}

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
