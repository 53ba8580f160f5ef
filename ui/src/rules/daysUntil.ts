const DAY_MS = 86_400_000;

/** Whole days from now to the date, rounded up; null for a missing or unreadable date. */
export function daysUntil(date: string | null): number | null {
  if (!date) return null;
  const at = Date.parse(date);
  if (Number.isNaN(at)) return null;
  const days = Math.ceil((at - Date.now()) / DAY_MS);
  // A moment less than a day past rounds to -0, which would show as "-0".
  return days === 0 ? 0 : days;
}
