// Intent URLs typed into the header: "veldric:" links that switch the workspace and say so in the
// banner. Reading one never opens a document or calls the back end.

export type Intent =
  | { kind: "definition/open"; id: string; problemId?: string }
  | { kind: "analytics/simulate"; definitionDraftId: string; datasetId?: string; mode: string };

function parseUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

function routeOf(url: URL): { target: string; route: string } {
  const rest = url.pathname.startsWith("/") ? url.pathname.slice(1) : url.pathname;
  const target = url.host !== "" ? url.host : rest.split("/")[0] ?? "";
  const route = target === "definition" || target === "analytics" ? `${target}/${rest}` : rest;
  return { target, route };
}

function nonEmptyParam(url: URL, name: string): string | null {
  const value = url.searchParams.get(name);
  return value === null || value === "" ? null : value;
}

export function parseIntent(text: string): Intent | null {
  const url = parseUrl(text);
  if (!url || url.protocol !== "veldric:") return null;
  const { target, route } = routeOf(url);
  if (route.startsWith("definition/open") || target === "definition") {
    const id = nonEmptyParam(url, "id");
    if (id === null) return null;
    const problemId = url.searchParams.get("problemId");
    return problemId === null ? { kind: "definition/open", id } : { kind: "definition/open", id, problemId };
  }
  if (route.startsWith("analytics/simulate") || target === "analytics") {
    const definitionDraftId = nonEmptyParam(url, "definitionDraftId");
    if (definitionDraftId === null) return null;
    const datasetId = url.searchParams.get("datasetId");
    const mode = url.searchParams.get("mode") ?? "hypothetical";
    return datasetId === null
      ? { kind: "analytics/simulate", definitionDraftId, mode }
      : { kind: "analytics/simulate", definitionDraftId, datasetId, mode };
  }
  return null;
}

export function intentBanner(text: string, intent: Intent | null): string {
  if (intent === null) return `Unrecognized intent: ${text}`;
  if (intent.kind === "definition/open") {
    const problem = intent.problemId === undefined ? "" : ` (problem ${intent.problemId})`;
    return `Open definition ${intent.id}${problem}`;
  }
  return `Simulate draft ${intent.definitionDraftId} (${intent.mode}) — reserved`;
}
