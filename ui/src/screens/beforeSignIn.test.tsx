import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeHost } from "../testing/fakeHost";
import { installFakeHost } from "../testing/installFakeHost";
import { LoginScreen } from "./LoginScreen";
import { SPLASH_STEPS, SplashScreen } from "./SplashScreen";

const START = "ورود از طریق مرورگر";
const REOPEN = "بازکردن دوباره مرورگر";
const WAITING = "در مرورگر وارد شوید…";
const BROWSER_FAILED = "باز کردن مرورگر ممکن نشد. دوباره تلاش کنید.";
const INVALID = "درخواست ورود معتبر نیست";

let host: FakeHost;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const alertText = () => screen.queryByRole("alert")?.textContent ?? null;
const waiting = () => screen.queryByText(WAITING) !== null;

beforeEach(() => {
  host = installFakeHost({
    begin_browser_login: { value: null },
    cancel_browser_login: { value: null },
    "plugin:opener|open_url": { value: null },
  });
});

afterEach(() => {
  cleanup();
  delete window.__VELDRIX_HOST__;
});

describe("SplashScreen", () => {
  it("shows the steps and a spinner while there is no error", () => {
    render(<SplashScreen error={null} onRetry={vi.fn()} />);
    expect(SPLASH_STEPS.map((step) => screen.getByText(step).textContent)).toEqual([
      "اتصال امن",
      "بررسی نشست",
      "آماده‌سازی DNS",
    ]);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("with an error keeps its line, drops the steps, and retries once per press", () => {
    const onRetry = vi.fn();
    render(<SplashScreen error={BROWSER_FAILED} onRetry={onRetry} />);
    expect(screen.getByText("در حال بررسی اتصال و نشست…")).toBeTruthy();
    expect(screen.getByText(BROWSER_FAILED)).toBeTruthy();
    expect(screen.queryByText("اتصال امن")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "تلاش دوباره" }));
    fireEvent.click(screen.getByRole("button", { name: "تلاش دوباره" }));
    expect(onRetry).toHaveBeenCalledTimes(2);
  });
});

describe("LoginScreen", () => {
  it("waits for the browser at once, and stays waiting once the browser was asked", async () => {
    const onStart = vi.fn();
    render(<LoginScreen error={null} onStart={onStart} />);
    fireEvent.click(screen.getByRole("button", { name: START }));
    expect(onStart).toHaveBeenCalledTimes(1);
    expect(waiting()).toBe(true);
    await settle();
    expect(waiting()).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: REOPEN }));
    await settle();
    expect(waiting()).toBe(true);
    expect(onStart).toHaveBeenCalledTimes(2);
    expect(host.calls.map((call) => call.name)).toEqual(["begin_browser_login", "begin_browser_login"]);
  });

  it("returns to the first view with the failure of asking the browser", async () => {
    host.answer("begin_browser_login", { error: BROWSER_FAILED });
    render(<LoginScreen error={null} />);
    fireEvent.click(screen.getByRole("button", { name: START }));
    await settle();
    expect(waiting()).toBe(false);
    expect(alertText()).toBe(BROWSER_FAILED);
  });

  it("shows the root's error while waiting; its own failure goes first", async () => {
    const view = render(<LoginScreen error={null} />);
    fireEvent.click(screen.getByRole("button", { name: START }));
    await settle();
    view.rerender(<LoginScreen error={INVALID} />);
    expect(waiting()).toBe(true);
    expect(alertText()).toBe(INVALID);

    host.answer("begin_browser_login", { error: BROWSER_FAILED });
    fireEvent.click(screen.getByRole("button", { name: REOPEN }));
    await settle();
    expect(alertText()).toBe(BROWSER_FAILED);
  });

  it("cancelling drops the pending sign-in and its own failure, and keeps the root's error", async () => {
    host.answer("cancel_browser_login", { error: "خطای داخلی برنامه. برنامه را دوباره باز کنید." });
    render(<LoginScreen error={INVALID} />);
    fireEvent.click(screen.getByRole("button", { name: START }));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "انصراف" }));
    await settle();
    expect(waiting()).toBe(false);
    expect(alertText()).toBe(INVALID);
    expect(host.calls.map((call) => call.name)).toEqual(["begin_browser_login", "cancel_browser_login"]);
  });

  it("shows no alert box for an empty error", () => {
    render(<LoginScreen error="" />);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("opens the registration page in the default browser and stays where it is", async () => {
    render(<LoginScreen error={null} />);
    const link = screen.getByRole("link", { name: "حساب ندارید؟ ثبت‌نام در سایت" });
    expect(link.getAttribute("href")).toBe("https://veldrix.example/auth/register");
    expect(fireEvent.click(link)).toBe(false);
    await settle();
    expect(host.calls).toEqual([{ name: "plugin:opener|open_url", args: { url: "https://veldrix.example/auth/register" } }]);
  });
});
