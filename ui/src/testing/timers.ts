import { act } from "@testing-library/react";
import { vi } from "vitest";

/** Moves fake time on and lets every answer, event and render that falls due meanwhile happen. */
export function advance(ms = 0): Promise<void> {
  return act(() => vi.advanceTimersByTimeAsync(ms).then(() => undefined));
}
