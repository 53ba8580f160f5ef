import { readClipboardText, writeClipboardText } from "../bridge/clipboard";
import { insertAtCaret, type TextField } from "./textField";

// The context menu's actions on a text field. A failed clipboard write rejects, ending the action there.

export async function copyText(field: TextField): Promise<void> {
  const start = field.selectionStart ?? 0;
  const end = field.selectionEnd ?? start;
  const selected = field.value.slice(start, end);
  await writeClipboardText(selected || field.value);
}

export async function pasteText(field: TextField): Promise<void> {
  const text = await readClipboardText().catch(() => "");
  if (text) insertAtCaret(field, text);
}

export async function cutText(field: TextField): Promise<void> {
  const start = field.selectionStart ?? 0;
  const end = field.selectionEnd ?? field.value.length;
  await writeClipboardText(field.value.slice(start, end));
  insertAtCaret(field, "");
}

export async function selectAllText(field: TextField): Promise<void> {
  field.select();
}
