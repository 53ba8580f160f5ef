import { invoke } from "./index";

// Start at logon, through the shell.

export async function isAutostartEnabled(): Promise<boolean> {
  return (await invoke("plugin:autostart|is_enabled")) === true;
}

export async function enableAutostart(): Promise<void> {
  await invoke("plugin:autostart|enable");
}

export async function disableAutostart(): Promise<void> {
  await invoke("plugin:autostart|disable");
}
