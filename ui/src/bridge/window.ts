import { invoke } from "./index";

// The page's own window: the header's close and minimise buttons.

/** Hides the window; the program goes on in the tray. */
export async function hideWindow(): Promise<void> {
  await invoke("plugin:window|hide");
}

export async function minimizeWindow(): Promise<void> {
  await invoke("plugin:window|minimize");
}
