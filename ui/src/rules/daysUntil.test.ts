import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { daysUntil } from "./daysUntil";

const NOW = Date.parse("2026-03-10T12:00:00.000Z");
const HOUR = 3_600_000;

function at(offsetMs: number): string {
  return new Date(NOW + offsetMs).toISOString();
}

describe("daysUntil", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ["null", null, null],
    ["the empty text", "", null],
    ["an unreadable text", "next tuesday", null],
    ["one millisecond ahead", at(1), 1],
    ["36 hours ahead", at(36 * HOUR), 2],
    ["exactly one day ahead", at(24 * HOUR), 1],
    ["six days ahead", at(6 * 24 * HOUR), 6],
    ["the present moment", at(0), 0],
    ["12 hours past", at(-12 * HOUR), 0],
    ["one and a half days past", at(-36 * HOUR), -1],
    ["a date without time", "2026-03-12", 2],
    ["an offset other than UTC", "2026-03-11T15:30:00+03:30", 1],
  ])("of %s", (_case, date, expected) => {
    expect(daysUntil(date)).toBe(expected);
  });

  it("gives 0, not -0, for a moment less than a day past", () => {
    expect(Object.is(daysUntil(at(-1)), 0)).toBe(true);
  });
});
