import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import type { CommandClient } from "../../bridge/command-client.ts";
import { SettingsDialog } from "../settings/index.ts";

export type Workspace = "definition" | "analytics";

export interface AppFrameProps {
  client: CommandClient;
  workspace: Workspace;
  onWorkspaceChange: (workspace: Workspace) => void;
  onIntent: (text: string) => void;
  banner: string | null;
  children: ReactNode;
}

function BrandMenu({ onSettings }: { onSettings: () => void }) {
  const [open, setOpen] = useState(false);
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onMouseDown = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("mousedown", onMouseDown);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("mousedown", onMouseDown);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [open]);

  return (
    <div className="brand-menu" ref={menu}>
      <button
        type="button"
        className="brand brand-button"
        aria-label="Tarnivo Veldric menu"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <img className="brand-logo" src="/tarnivo-logo.png" width={28} height={28} alt="" />
        <span className="brand-text">
          <span className="brand-name">Tarnivo</span>
          <span className="brand-product">Veldric</span>
        </span>
      </button>
      {open && (
        <div className="brand-dropdown" role="menu">
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              onSettings();
            }}
          >
            Settings…
          </button>
        </div>
      )}
    </div>
  );
}

function IntentForm({ onIntent }: { onIntent: (text: string) => void }) {
  const [text, setText] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = text.trim();
    if (trimmed !== "") onIntent(trimmed);
    setText("");
  };
  return (
    <form className="intent-form" onSubmit={submit}>
      <input
        name="intent"
        value={text}
        placeholder="veldric://definition/open?id=…"
        aria-label="Veldric intent URL"
        onChange={(event) => setText(event.target.value)}
      />
      <button type="submit" className="btn-ghost btn-sm">
        Go
      </button>
    </form>
  );
}

// The prompt opens at most once per page load, when the first settings read says no token is set.
function useStartupTokenCheck(client: CommandClient, openPrompt: () => void) {
  const started = useRef(false);
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    if (!started.current) {
      started.current = true;
      client.getVeldricSettings().then(
        (settings) => {
          if (mounted.current && settings.tokenConfigured === false) openPrompt();
        },
        () => undefined, // a failed read asks for nothing
      );
    }
    return () => {
      mounted.current = false;
    };
  }, [client, openPrompt]);
}

export function AppFrame({ client, workspace, onWorkspaceChange, onIntent, banner, children }: AppFrameProps) {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [promptOpen, setPromptOpen] = useState(false);
  const openPrompt = useRef(() => setPromptOpen(true)).current;
  useStartupTokenCheck(client, openPrompt);

  const navButton = (value: Workspace, label: string) => (
    <button
      type="button"
      className={workspace === value ? "active" : undefined}
      aria-pressed={workspace === value}
      onClick={() => onWorkspaceChange(value)}
    >
      {label}
    </button>
  );

  return (
    <div className="shell">
      <header className="shell-header">
        <BrandMenu onSettings={() => setSettingsOpen(true)} />
        <nav className="shell-nav" aria-label="Workspace">
          {navButton("definition", "Definition")}
          {navButton("analytics", "Analytics")}
        </nav>
        <IntentForm onIntent={onIntent} />
      </header>
      {banner !== null && <div className="shell-banner">{banner}</div>}
      <main className="shell-main">{children}</main>
      <SettingsDialog client={client} open={settingsOpen} onClose={() => setSettingsOpen(false)} title="Settings" />
      <SettingsDialog
        client={client}
        open={promptOpen}
        onClose={() => setPromptOpen(false)}
        requireToken
        title="Registry publish token"
      />
    </div>
  );
}
