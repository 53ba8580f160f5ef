export type TextField = HTMLInputElement | HTMLTextAreaElement;

export function isTextField(target: EventTarget | null): target is TextField {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
}

/**
 * Replaces the field's selection by the text and announces it with a bubbling "input" event.
 * The value goes through the prototype's setter so that the component library sees the change.
 */
export function insertAtCaret(field: TextField, text: string): void {
  const value = field.value;
  const start = field.selectionStart ?? value.length;
  const end = field.selectionEnd ?? value.length;
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, "value")?.set?.call(field, value.slice(0, start) + text + value.slice(end));
  field.dispatchEvent(new Event("input", { bubbles: true }));
  // A field kind without selection positions has no caret to place.
  if (field.selectionStart !== null) {
    const caret = start + text.length;
    field.setSelectionRange(caret, caret);
  }
}
