import { useEffect, useMemo, useState } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import type { JsonObject } from "../../bridge/records.ts";
import { sourceParts } from "./source-parts.ts";

export function shortHash(hash: string | null): string {
  return hash === null ? "…" : `sha256:${hash.slice(0, 16)}…`;
}

// The open document as the user's JSON (its own key order), with the content hash the back end computes.
export function SourceView({ client, document }: { client: CommandClient; document: JsonObject }) {
  const [hash, setHash] = useState<string | null>(null);
  const parts = useMemo(() => sourceParts(JSON.stringify(document, null, 2)), [document]);

  useEffect(() => {
    let current = true;
    setHash(null);
    client.canonicalHash(document).then(
      (answer) => current && setHash(typeof answer === "string" ? answer : null),
      () => current && setHash(null),
    );
    return () => {
      current = false;
    };
  }, [client, document]);

  return (
    <section className="source-view">
      <div className="row">
        <h2>Source</h2>
        <span className="hash">{shortHash(hash)}</span>
      </div>
      <pre>
        {parts.map((part, i) => (
          // The height a part takes until it is first laid out: its lines at the text's line height.
          <span key={i} style={{ containIntrinsicBlockSize: `auto calc(${part.lines} * 1lh)` }}>
            {part.text}
          </span>
        ))}
      </pre>
    </section>
  );
}
