import { describe, expect, it } from "vitest";
import { UNKNOWN_ERROR, errorText } from "./errorText";

describe("errorText", () => {
  it.each([
    ["the marker", "SESSION_EXPIRED", "SESSION_EXPIRED"],
    ["a backend sentence", "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.", "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید."],
    ["the empty text", "", ""],
    ["an error object", new TypeError("boom"), "boom"],
    ["null", null, UNKNOWN_ERROR],
    ["undefined", undefined, UNKNOWN_ERROR],
    ["a number", 42, UNKNOWN_ERROR],
    ["a plain object", { message: "not an error" }, UNKNOWN_ERROR],
  ])("of %s", (_case, failure, expected) => {
    expect(errorText(failure)).toBe(expected);
  });

  it("has the fixed unknown-error text", () => {
    expect(UNKNOWN_ERROR).toBe("خطای نامشخص رخ داد.");
  });
});
