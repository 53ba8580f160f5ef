import { invoke } from "./index";

/** Opens a web address in the user's default browser through the shell's URL opener. */
export async function openExternal(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}
