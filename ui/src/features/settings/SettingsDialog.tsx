import { useEffect, useId, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { errorText, type CommandClient } from "../../bridge/command-client.ts";
import { APP_LICENSE_ID, DEFAULT_REGISTRY_URL } from "./deployment.ts";
import { settingsToSave, type LoadedSettings } from "./settings-save.ts";

export type LoadNotices = () => Promise<string>;

const loadBundledNotices: LoadNotices = () =>
  import("../../notices/THIRD_PARTY_NOTICES.ts").then((module) => module.default);

export interface SettingsDialogProps {
  client: CommandClient;
  open: boolean;
  onClose: () => void;
  requireToken?: boolean;
  title?: string;
  loadNotices?: LoadNotices;
}

type View = "settings" | "licenses";

export function SettingsDialog({
  client,
  open,
  onClose,
  requireToken = false,
  title = "Settings",
  loadNotices = loadBundledNotices,
}: SettingsDialogProps) {
  const [token, setToken] = useState("");
  const [url, setUrl] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [view, setView] = useState<View>("settings");
  const [licenseText, setLicenseText] = useState<string | null>(null);
  const loadedValues = useRef<LoadedSettings>({ registryPublishToken: "", registryUrl: "" });
  // Each opening and each visit of the licences view gets a number, so late answers can be recognised.
  const opening = useRef(0);
  const licenseVisit = useRef(0);
  const tokenInput = useRef<HTMLInputElement>(null);
  const headingId = useId();

  useEffect(() => {
    if (!open) {
      opening.current += 1;
      return;
    }
    const thisOpening = ++opening.current;
    setError(null);
    setLoaded(false);
    setView("settings");
    client.getVeldricSettings().then(
      (settings) => {
        if (opening.current !== thisOpening) return;
        loadedValues.current = {
          registryPublishToken: settings.registryPublishToken,
          registryUrl: settings.registryUrl,
        };
        setToken(settings.registryPublishToken);
        setUrl(settings.registryUrl);
        setLoaded(true);
      },
      (reason: unknown) => {
        if (opening.current !== thisOpening) return;
        setError(errorText(reason));
        setLoaded(true);
      },
    );
  }, [open, client]);

  useEffect(() => {
    if (open && loaded && view === "settings") {
      tokenInput.current?.focus();
      tokenInput.current?.select();
    }
  }, [open, loaded, view]);

  useEffect(() => {
    const thisVisit = ++licenseVisit.current;
    if (!open || view !== "licenses" || licenseText !== null) return;
    loadNotices().then(
      (text) => {
        if (licenseVisit.current === thisVisit) setLicenseText(text);
      },
      () => undefined, // "Loading…" stays; the next visit tries again
    );
  }, [open, view, licenseText, loadNotices]);

  if (!open) return null;

  const canSave = loaded && !saving;

  const save = () => {
    if (!canSave) return;
    const decision = settingsToSave({ token, url }, loadedValues.current, requireToken);
    if ("error" in decision) {
      setError(decision.error);
      return;
    }
    setSaving(true);
    setError(null);
    client
      .setVeldricSettings(decision.send.registryPublishToken, decision.send.registryUrl)
      .then(
        () => onClose(),
        (reason: unknown) => setError(errorText(reason)),
      )
      .finally(() => setSaving(false));
  };

  const onBackdropMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget && !requireToken) onClose();
  };

  const onTokenKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      save();
    }
  };

  const headerButton = requireToken ? null : view === "licenses" ? (
    <button type="button" className="btn-ghost btn-sm" aria-label="Back to settings" onClick={() => setView("settings")}>
      Back
    </button>
  ) : (
    <button type="button" className="btn-ghost btn-sm" aria-label="Close settings" onClick={onClose}>
      Close
    </button>
  );

  return (
    <div className="settings-backdrop" onMouseDown={onBackdropMouseDown}>
      <div className="settings-panel" role="dialog" aria-modal="true" aria-labelledby={headingId}>
        <div className="settings-panel__header">
          <h2 id={headingId}>{view === "licenses" ? "Open source licenses" : title}</h2>
          {headerButton}
        </div>
        {view === "settings" ? (
          <>
            <p className="settings-panel__help">
              Used for Publish / Unpublish to the definition registry. Use <code>{DEFAULT_REGISTRY_URL}</code> (plain
              HTTP is not served). Stored in this Veldric install's local settings (not in git).
            </p>
            <label className="settings-field">
              Registry URL
              <input
                type="url"
                value={url}
                placeholder={DEFAULT_REGISTRY_URL}
                autoComplete="off"
                spellCheck={false}
                onChange={(event) => setUrl(event.target.value)}
              />
            </label>
            <label className="settings-field">
              Registry publish token
              <input
                ref={tokenInput}
                type="password"
                value={token}
                placeholder="Paste token from deploy"
                autoComplete="off"
                spellCheck={false}
                onChange={(event) => setToken(event.target.value)}
                onKeyDown={onTokenKeyDown}
              />
            </label>
            {error !== null && <p className="settings-panel__error">{error}</p>}
            <div className="settings-panel__actions">
              {!requireToken && (
                <>
                  <button type="button" className="btn-ghost" disabled={saving} onClick={() => setView("licenses")}>
                    Open source licenses
                  </button>
                  <button type="button" className="btn-ghost" disabled={saving} onClick={onClose}>
                    Cancel
                  </button>
                </>
              )}
              <button type="button" className="btn-primary" disabled={!canSave} onClick={save}>
                {requireToken ? "Save and continue" : "Save"}
              </button>
            </div>
          </>
        ) : (
          <>
            <p className="settings-panel__help">
              Tarnivo Veldric redistributes the open source components listed below. Its own code is licensed under{" "}
              {APP_LICENSE_ID}, the maker's licence, which is not approved by the Open Source Initiative. The graph
              layout library elkjs is used under EPL-2.0.
            </p>
            <pre className="settings-licenses-text" tabIndex={0}>
              {licenseText ?? "Loading…"}
            </pre>
          </>
        )}
      </div>
    </div>
  );
}
