import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Answer, FakeHost } from "../testing/fakeHost";
import { installFakeHost } from "../testing/installFakeHost";
import { advance } from "../testing/timers";
import { RecoveryDialog, type RecoveryDialogProps } from "./RecoveryDialog";

const REMOVE = "DNS را بردار و اینترنت را بررسی کن";
const OFFLINE = "اینترنت هنوز وصل نیست. اتصال مودم/شبکه را بررسی کنید و دوباره تلاش کنید.";
const REGISTERED = "IP شما با موفقیت ثبت شد";
const ELEVATION_REFUSED = "برای تغییر DNS ویندوز، اجازه ادمین لازم است.";

let host: FakeHost;

beforeEach(() => {
  vi.useFakeTimers();
  host = installFakeHost({
    disconnect: { value: null },
    health: { value: true },
    register_ip: { value: { registered_ip: "5.160.40.9", replaced_ips: ["185.55.225.25"], message: "" } },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__VELDRIX_HOST__;
});

function renderDialog(props: Partial<RecoveryDialogProps> = {}) {
  const callbacks = { onClose: vi.fn(), onRecovered: vi.fn(() => Promise.resolve()) };
  const all = { open: true, ...callbacks, ...props };
  const view = render(<RecoveryDialog {...all} />);
  return {
    ...callbacks,
    rerender: (more: Partial<RecoveryDialogProps>) => view.rerender(<RecoveryDialog {...all} {...more} />),
    unmount: view.unmount,
  };
}

const names = () => host.calls.map((call) => call.name);
const shows = (text: string) => screen.queryByText(text) !== null;
const escape = () => fireEvent.keyDown(window, { key: "Escape" });

describe("remove and check", () => {
  it.each([
    ["the first probe succeeds: no wait", [true], REGISTERED],
    ["false, false, true: two waits of 1.5 s", [false, false, true], REGISTERED],
    ["false three times: offline", [false, false, false], OFFLINE],
  ] as [string, boolean[], string][])("%s", async (_case, answers, outcome) => {
    host.answerOnce("health", ...answers.map((value): Answer => ({ value })));
    const { onRecovered } = renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance();
    expect(names().slice(0, 2)).toEqual(["disconnect", "health"]);
    for (let probe = 1; probe < answers.length; probe++) {
      await advance(1_499);
      expect(names().filter((name) => name === "health")).toHaveLength(probe);
      await advance(1);
      expect(names().filter((name) => name === "health")).toHaveLength(probe + 1);
    }
    await advance(10_000);
    expect(names().filter((name) => name === "health")).toHaveLength(answers.length);
    expect(shows(outcome)).toBe(true);
    const registered = outcome === REGISTERED;
    expect(names().includes("register_ip")).toBe(registered);
    expect(onRecovered).toHaveBeenCalledTimes(registered ? 1 : 0);
  });

  it("registers the current address and shows it left to right", async () => {
    renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance();
    expect(host.calls.find((call) => call.name === "register_ip")?.args).toEqual({ ip: null, previousIps: [] });
    const address = screen.getByText("5.160.40.9");
    expect(address.getAttribute("dir")).toBe("ltr");
    expect(screen.getByRole("dialog", { name: REGISTERED }).getAttribute("aria-modal")).toBe("true");
  });

  it("shows each busy phase without buttons", async () => {
    host.answer("disconnect", { value: null, delayMs: 100 });
    host.answer("health", { value: true, delayMs: 100 });
    host.answer("register_ip", { value: { registered_ip: "5.160.40.9", replaced_ips: [], message: "" }, delayMs: 100 });
    renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    for (const text of ["در حال برداشتن DNS…", "در حال بررسی اینترنت…", "اینترنت وصل شد؛ در حال ثبت IP جدید…"]) {
      await advance();
      expect(shows(text)).toBe(true);
      expect(screen.queryByRole("button")).toBeNull();
      await advance(100);
    }
    expect(shows(REGISTERED)).toBe(true);
  });

  it("checks again from offline, up to three probes, without removing anything", async () => {
    host.answer("health", { value: false });
    renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance(3_000);
    expect(shows(OFFLINE)).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "تلاش دوباره" }));
    await advance(10_000);
    expect(names()).toEqual(["disconnect", "health", "health", "health", "health", "health", "health"]);
    expect(shows(OFFLINE)).toBe(true);
  });

  it.each([
    ["a failed removal", { disconnect: { error: ELEVATION_REFUSED } }, ELEVATION_REFUSED, ["disconnect"]],
    ["a failing probe", { health: { error: "قطع" } }, "قطع", ["disconnect", "health"]],
    ["a failed registration", { register_ip: { error: "SESSION_EXPIRED" } }, "SESSION_EXPIRED", ["disconnect", "health", "register_ip"]],
  ] as [string, Record<string, Answer>, string, string[]][])("%s ends in the error phase", async (_case, answers, text, calls) => {
    for (const [name, answer] of Object.entries(answers)) host.answer(name, answer);
    renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance();
    expect(shows(text)).toBe(true);
    expect(names()).toEqual(calls);

    fireEvent.click(screen.getByRole("button", { name: "تلاش دوباره" }));
    expect(screen.getByRole("button", { name: REMOVE })).toBeTruthy();
    expect(names()).toEqual(calls);
  });

  it("a failing refresh after the registration replaces the done view with its text", async () => {
    renderDialog({ onRecovered: vi.fn(() => Promise.reject("اتصال به سرور برقرار نشد.")) });
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance();
    expect(shows(REGISTERED)).toBe(false);
    expect(shows("اتصال به سرور برقرار نشد.")).toBe(true);
  });
});

describe("closing", () => {
  it.each([
    ["offer", () => undefined],
    ["offline", () => host.answer("health", { value: false })],
    ["error", () => host.answer("disconnect", { error: ELEVATION_REFUSED })],
    ["done", () => undefined],
  ])("Escape closes in the phase %s", async (phase, script) => {
    script();
    const { onClose } = renderDialog();
    if (phase !== "offer") {
      fireEvent.click(screen.getByRole("button", { name: REMOVE }));
      await advance(3_000);
    }
    escape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["removing", { disconnect: { never: true } }],
    ["checking", { health: { never: true } }],
    ["registering", { register_ip: { never: true } }],
  ] as [string, Record<string, Answer>][])("Escape is ignored while %s", async (_phase, answers) => {
    for (const [name, answer] of Object.entries(answers)) host.answer(name, answer);
    const { onClose } = renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance();
    escape();
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ["فعلاً نه", async () => undefined],
    ["بستن", async () => {
      host.answer("health", { value: false });
      fireEvent.click(screen.getByRole("button", { name: REMOVE }));
      await advance(3_000);
    }],
    ["باشه", async () => {
      fireEvent.click(screen.getByRole("button", { name: REMOVE }));
      await advance();
    }],
  ])("%s closes", async (label, reach) => {
    const { onClose } = renderDialog();
    await reach();
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("renders nothing while closed, and every opening starts with the offer", async () => {
    host.answer("disconnect", { error: ELEVATION_REFUSED });
    const { rerender } = renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance();
    expect(shows(ELEVATION_REFUSED)).toBe(true);

    rerender({ open: false });
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender({ open: true });
    expect(shows(ELEVATION_REFUSED)).toBe(false);
    expect(screen.getByRole("button", { name: REMOVE })).toBeTruthy();
    expect(screen.getByRole("dialog", { name: "اینترنت شما وصل نیست" })).toBeTruthy();
  });

  it("a refresh that fails after the dialog was closed leaves the next opening alone", async () => {
    let failRefresh: (reason: string) => void = () => undefined;
    const onRecovered = vi.fn(() => new Promise<void>((_, reject) => (failRefresh = reject)));
    const { rerender } = renderDialog({ onRecovered });
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "باشه" }));
    rerender({ open: false });
    rerender({ open: true });
    failRefresh("اتصال به سرور برقرار نشد.");
    await advance();
    expect(screen.getByRole("button", { name: REMOVE })).toBeTruthy();
    expect(shows("اتصال به سرور برقرار نشد.")).toBe(false);
  });
});

describe("a run ends with its dialog", () => {
  const registered = { registered_ip: "5.160.40.9", replaced_ips: [], message: "" };
  const steps: [string, Record<string, Answer>, number, string[]][] = [
    ["removing", { disconnect: { value: null, delayMs: 100 } }, 0, ["disconnect"]],
    ["a probe that will answer true", { health: { value: true, delayMs: 100 } }, 0, ["disconnect", "health"]],
    ["a probe that will answer false", { health: { value: false, delayMs: 100 } }, 0, ["disconnect", "health"]],
    ["the wait between probes", { health: { value: false } }, 500, ["disconnect", "health"]],
    ["the registration", { register_ip: { value: registered, delayMs: 100 } }, 0, ["disconnect", "health", "register_ip"]],
  ];
  const ends: [string, (dialog: ReturnType<typeof renderDialog>) => void][] = [
    ["closes", (dialog) => dialog.rerender({ open: false })],
    ["leaves the page", (dialog) => dialog.unmount()],
  ];

  const cases = ends.flatMap(([end, finish]) =>
    steps.map(([step, answers, after, calls]) => [end, step, finish, answers, after, calls] as const),
  );

  it.each(cases)(
    "when it %s during %s: no further command, no timer, no refresh",
    async (_end, _step, finish, answers, after, calls) => {
      for (const [name, answer] of Object.entries(answers)) host.answer(name, answer);
      const dialog = renderDialog();
      fireEvent.click(screen.getByRole("button", { name: REMOVE }));
      await advance(after);
      expect(names()).toEqual(calls);

      finish(dialog);
      // Long enough for the pending answer, well short of the next probe.
      await advance(200);
      expect(vi.getTimerCount()).toBe(0);
      await advance(10_000);
      expect(names()).toEqual(calls);
      expect(dialog.onRecovered).not.toHaveBeenCalled();
    },
  );

  it("the next opening's run is a new one that goes to its end", async () => {
    host.answer("disconnect", { value: null, delayMs: 100 });
    const dialog = renderDialog();
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    dialog.rerender({ open: false });
    await advance(200);
    dialog.rerender({ open: true });
    fireEvent.click(screen.getByRole("button", { name: REMOVE }));
    await advance(10_000);
    expect(names()).toEqual(["disconnect", "disconnect", "health", "register_ip"]);
    expect(shows(REGISTERED)).toBe(true);
    expect(dialog.onRecovered).toHaveBeenCalledTimes(1);
  });
});
