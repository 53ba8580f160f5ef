import { invoke } from "./index";

/** Puts text on the system clipboard through the shell. */
export async function writeClipboardText(text: string): Promise<void> {
  await invoke("plugin:clipboard-manager|write_text", { text });
}

/** The clipboard's current text through the shell; rejects when it cannot be read. */
export async function readClipboardText(): Promise<string> {
  const text = await invoke("plugin:clipboard-manager|read_text");
  return typeof text === "string" ? text : "";
}
