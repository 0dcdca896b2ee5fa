// What a save sends. The dialog is filled with the effective settings, which may come from the
// environment; sending them back would copy an environment token onto disk and pin the URL. So a field
// that still holds what was loaded is sent as null ("leave alone"), and only a changed field is sent.

export interface LoadedSettings {
  registryPublishToken: string;
  registryUrl: string;
}

export interface SettingsFields {
  token: string;
  url: string;
}

export interface SettingsToSend {
  registryPublishToken: string | null;
  registryUrl: string | null;
}

export type SaveDecision = { error: string } | { send: SettingsToSend };

export const TOKEN_REQUIRED = "Registry publish token is required.";

function changedOrNull(typed: string, loaded: string): string | null {
  const trimmed = typed.trim();
  return trimmed === loaded.trim() ? null : trimmed;
}

export function settingsToSave(fields: SettingsFields, loaded: LoadedSettings, requireToken: boolean): SaveDecision {
  const token = fields.token.trim();
  if (requireToken && token === "") return { error: TOKEN_REQUIRED };
  return {
    send: {
      // The prompt exists to store a token, so it always sends what was typed.
      registryPublishToken: requireToken ? token : changedOrNull(fields.token, loaded.registryPublishToken),
      registryUrl: changedOrNull(fields.url, loaded.registryUrl),
    },
  };
}
