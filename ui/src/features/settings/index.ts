// The Settings dialog (also the start-up token prompt) and the rule for what a save sends.
export { SettingsDialog, type SettingsDialogProps, type LoadNotices } from "./SettingsDialog.tsx";
export { settingsToSave } from "./settings-save.ts";
