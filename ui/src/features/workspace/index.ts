export function DefinitionWorkspace(_props: { client: import("../../bridge/command-client.ts").CommandClient }) {
  return null;
}
