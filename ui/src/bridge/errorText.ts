export const UNKNOWN_ERROR = "خطای نامشخص رخ داد.";

/** The text the page shows for any failure: a command's own text, an exception's message, else a fixed text. */
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return UNKNOWN_ERROR;
}
