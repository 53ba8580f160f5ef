import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { vi } from "vitest";
import { App, WATCHDOG_INTERVAL_MS, WATCHDOG_THROTTLE_MS } from "./App";
import type { Answer, FakeHost } from "./testing/fakeHost";
import { installFakeHost } from "./testing/installFakeHost";
import { USER, appState, sampleRelease, sampleStatus, signedInAnswers } from "./testing/samples";
import { advance } from "./testing/timers";

const SPLASH_LINE = "در حال بررسی اتصال و نشست…";
const SIGN_IN = "ورود از طریق مرورگر";
const NETWORK_ERROR = "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.";
const NOTICE = "DNS سرویس برداشته شد و اتصال اینترنت شما برقرار شد.";
const RECOVERY_TITLE = "اینترنت شما وصل نیست";

let host: FakeHost;


function renderApp(answers: Record<string, Answer>) {
  host = installFakeHost(answers);
  return render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

const names = () => host.calls.map((call) => call.name);
const countOf = (name: string) => names().filter((called) => called === name).length;
/** The connection calls, without the two of the start-up's refresh. */
const watchdogCalls = () =>
  names()
    .filter((name) => name === "app_state" || name === "health" || name === "status")
    .slice(2);
const mainShown = () => screen.queryByRole("button", { name: /وصل شدن|قطع اتصال/ }) !== null;
const signInShown = () => screen.queryByRole("button", { name: SIGN_IN }) !== null;
const recoveryOpen = () => screen.queryByRole("dialog", { name: RECOVERY_TITLE }) !== null;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-12-14T10:00:00Z"));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__VELDRIX_HOST__;
  localStorage.clear();
});

describe("boot", () => {
  it("with a stored session: splash, refresh, main screen, one watchdog run, one update check, then the notice", async () => {
    renderApp(signedInAnswers({ take_recovery_notice: { value: { message: NOTICE } } }));
    expect(screen.getByText(SPLASH_LINE)).toBeTruthy();
    await advance();

    expect(names()).toEqual(["session", "app_state", "status", "app_state", "check_update", "take_recovery_notice"]);
    expect(mainShown()).toBe(true);
    expect(screen.getByText(NOTICE)).toBeTruthy();
    expect(screen.getAllByText("185.55.225.25")).toHaveLength(1);
  });

  it("without a session: the sign-in screen, and the recovery notice is still taken", async () => {
    renderApp(signedInAnswers({ session: { value: null } }));
    await advance();
    expect(names()).toEqual(["session", "take_recovery_notice"]);
    expect(signInShown()).toBe(true);
    await advance(120_000);
    expect(names()).toEqual(["session", "take_recovery_notice"]);
  });

  it("shows a failed session check on the splash; the retry clears it first and runs the whole start-up again", async () => {
    renderApp(signedInAnswers());
    host.answerOnce("session", { error: NETWORK_ERROR }, { value: USER, delayMs: 1_000 });
    await advance();
    expect(screen.getByText(NETWORK_ERROR)).toBeTruthy();
    expect(names()).toEqual(["session", "take_recovery_notice"]);

    fireEvent.click(screen.getByRole("button", { name: "تلاش دوباره" }));
    await advance();
    expect(screen.queryByText(NETWORK_ERROR)).toBeNull();
    expect(screen.getByText(SPLASH_LINE)).toBeTruthy();
    await advance(1_000);
    expect(mainShown()).toBe(true);
    expect(countOf("session")).toBe(2);
    expect(countOf("take_recovery_notice")).toBe(2);
  });

  it("the marker in its refresh signs out, while the watchdog and the update check still start", async () => {
    renderApp(signedInAnswers({ status: { error: "SESSION_EXPIRED" } }));
    await advance();
    expect(signInShown()).toBe(true);
    expect(names()).toEqual(["session", "app_state", "status", "app_state", "check_update", "take_recovery_notice"]);
  });

  it("a refresh failing otherwise still shows the main screen, without status", async () => {
    renderApp(signedInAnswers({ status: { error: NETWORK_ERROR } }));
    await advance();
    expect(mainShown()).toBe(true);
    expect(screen.getByText("—")).toBeTruthy();
  });

  it("runs once under strict mode", async () => {
    renderApp(signedInAnswers());
    await advance();
    expect(countOf("session")).toBe(1);
    expect(countOf("take_recovery_notice")).toBe(1);
  });
});

describe("sign-in events", () => {
  it("an auth-success while start-up still waits is handled at once; start-up's own steps follow", async () => {
    renderApp(signedInAnswers({ session: { value: USER, delayMs: 5_000 } }));
    await advance();
    host.emit("auth-success", USER);
    await advance();
    expect(mainShown()).toBe(true);
    expect(countOf("check_update")).toBe(1);

    await advance(5_000);
    expect(mainShown()).toBe(true);
    expect(countOf("check_update")).toBe(2);
    expect(countOf("take_recovery_notice")).toBe(1);
  });

  it("an auth-error while start-up waits shows the sign-in screen with its text", async () => {
    renderApp(signedInAnswers({ session: { never: true } }));
    await advance();
    host.emit("auth-error", "درخواست ورود معتبر نیست");
    await advance();
    expect(screen.getByRole("alert").textContent).toBe("درخواست ورود معتبر نیست");
  });

  it("an auth-error while signed in returns to the sign-in screen; the next sign-in clears the text", async () => {
    renderApp(signedInAnswers());
    await advance();
    host.emit("auth-error", "درخواست ورود معتبر نیست");
    await advance();
    expect(screen.getByRole("alert").textContent).toBe("درخواست ورود معتبر نیست");
    host.emit("auth-success", USER);
    await advance();
    expect(mainShown()).toBe(true);
    host.emit("session-expired");
    await advance();
    expect(signInShown()).toBe(true);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("subscriptions", () => {
  const PAGE_LIFETIME = ["auth-success", "auth-error", "connection-recovered", "update-progress"];
  const WHILE_SIGNED_IN = ["session-expired", "window-focused"];
  const MAIN_SCREEN = ["ip-changed", "adapter-changed"];
  const counts = (events: string[]) => events.map((event) => host.listenerCount(event));

  it("exist once each under strict mode, and those of a user end with the user", async () => {
    renderApp(signedInAnswers());
    await advance();
    expect(counts([...PAGE_LIFETIME, ...WHILE_SIGNED_IN, ...MAIN_SCREEN])).toEqual([1, 1, 1, 1, 1, 1, 1, 1]);

    host.emit("session-expired");
    await advance();
    expect(signInShown()).toBe(true);
    expect(counts([...PAGE_LIFETIME, ...WHILE_SIGNED_IN, ...MAIN_SCREEN])).toEqual([1, 1, 1, 1, 0, 0, 0, 0]);
    const before = host.calls.length;
    await advance(180_000);
    expect(host.calls.length).toBe(before);

    host.emit("auth-success", USER);
    await advance();
    expect(counts([...PAGE_LIFETIME, ...WHILE_SIGNED_IN, ...MAIN_SCREEN])).toEqual([1, 1, 1, 1, 1, 1, 1, 1]);
  });

  it("are made anew, still once, for another user", async () => {
    renderApp(signedInAnswers());
    await advance();
    host.emit("auth-success", { ...USER, id: 8, email: "other@example.com" });
    await advance();
    expect(counts([...WHILE_SIGNED_IN, ...MAIN_SCREEN])).toEqual([1, 1, 1, 1]);
  });

  it("the interval is made anew for another user and comes 60 s after that user", async () => {
    renderApp(signedInAnswers());
    await advance();
    await advance(30_000);
    host.emit("auth-success", { ...USER, id: 8 });
    await advance();
    const runs = () => countOf("app_state");
    const afterSignIn = runs();
    await advance(59_000);
    expect(runs()).toBe(afterSignIn);
    await advance(1_000);
    expect(runs()).toBe(afterSignIn + 1);
  });
});

describe("the connection watchdog", () => {
  const connected = { value: appState(true) };
  const disconnected = { value: appState(false) };

  it.each([
    ["the service's DNS not applied", [disconnected, disconnected], true, sampleStatus(), ["app_state"], false],
    ["a healthy connection", [disconnected, connected, connected], true, sampleStatus(), ["app_state", "health", "app_state", "status"], false],
    ["the service out of reach", [disconnected, connected, connected], false, sampleStatus(), ["app_state", "health", "app_state"], true],
    ["the service out of reach, DNS removed meanwhile", [disconnected, connected, disconnected], false, sampleStatus(), ["app_state", "health", "app_state"], false],
    ["an unregistered address", [disconnected, connected, connected], true, sampleStatus({ ip_state: "unregistered" }), ["app_state", "health", "app_state", "status"], true],
    ["a changed address", [disconnected, connected, connected], true, sampleStatus({ ip_state: "changed" }), ["app_state", "health", "app_state", "status"], true],
    ["an IPv6 connection", [disconnected, connected, connected], true, sampleStatus({ ip_state: "ipv6" }), ["app_state", "health", "app_state", "status"], false],
    ["no subscription", [disconnected, connected, connected], true, sampleStatus({ ip_state: "no_subscription" }), ["app_state", "health", "app_state", "status"], false],
  ] as const)("with %s", async (_case, states, healthy, status, calls, opens) => {
    renderApp(signedInAnswers({ health: { value: healthy } }));
    host.answerOnce("app_state", ...states);
    host.answerOnce("status", { value: sampleStatus() }, { value: status });
    await advance();
    expect(watchdogCalls()).toEqual(calls);
    expect(recoveryOpen()).toBe(opens);
  });

  it("signs out on the marker, and drops any other failure", async () => {
    renderApp(signedInAnswers({ app_state: { value: appState(true) } }));
    host.answerOnce("status", { value: sampleStatus() }, { error: NETWORK_ERROR }, { error: "SESSION_EXPIRED" });
    await advance();
    expect(mainShown()).toBe(true);
    expect(recoveryOpen()).toBe(false);

    await advance(60_000);
    expect(signInShown()).toBe(true);
  });

  it("keeps the status it read", async () => {
    renderApp(signedInAnswers({ app_state: { value: appState(true) } }));
    host.answerOnce("status", { value: sampleStatus() }, { value: sampleStatus({ allowed_ips: [{ id: 3, ip_address: "5.160.40.9" }] }) });
    await advance();
    expect(screen.getByText("5.160.40.9")).toBeTruthy();
  });

  /** Watchdog runs after start-up, each beginning with one app_state call (the refresh made the first). */
  const runs = () => countOf("app_state") - 1;
  async function focusAfter(ms: number) {
    await advance(ms);
    host.emit("window-focused");
    await advance();
  }

  it("runs on focus and every 60 s, at most once in 15 s", async () => {
    renderApp(signedInAnswers());
    await advance();
    expect(runs()).toBe(1);

    await focusAfter(15_000);
    expect(runs()).toBe(2);
    await focusAfter(10_000);
    expect(runs()).toBe(2);

    // The interval, first 60 s after sign-in, then a focus 5 s later.
    await advance(35_000);
    expect(runs()).toBe(3);
    await focusAfter(5_000);
    expect(runs()).toBe(3);
  });

  it("runs its first check however soon after the page started", async () => {
    expect(performance.now()).toBeLessThan(WATCHDOG_THROTTLE_MS);
    renderApp(signedInAnswers({ app_state: { value: appState(true) } }));
    await advance();
    expect(countOf("health")).toBe(1);
  });

  // The wall clock jumps an hour between two runs; the throttle goes on counting the time that passed.
  it.each([
    ["set back", -3_600_000],
    ["set forward", 3_600_000],
  ])("keeps its throttle when the wall clock is %s", async (_case, jump) => {
    renderApp(signedInAnswers());
    await advance();
    expect(runs()).toBe(1);

    vi.setSystemTime(Date.now() + jump);
    await focusAfter(10_000);
    expect(runs()).toBe(1);
    await focusAfter(5_000);
    expect(runs()).toBe(2);
  });

  it("throttles a trigger that arrives while a run still waits", async () => {
    renderApp(signedInAnswers({ app_state: { value: appState(true) }, health: { value: true, delayMs: 20_000 } }));
    await advance();
    await advance(14_000);
    host.emit("window-focused");
    await advance(6_000);
    expect(countOf("health")).toBe(1);
  });
});

describe("the update dialog's state", () => {
  const title = "نسخه 1.1.0 آماده است";

  it("opens for every release a check finds, also the same record again after it was closed", async () => {
    const release = sampleRelease();
    renderApp(signedInAnswers({ check_update: { value: release } }));
    await advance();
    expect(screen.getByRole("dialog", { name: title })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "بعداً" }));
    expect(screen.queryByRole("dialog", { name: title })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "تنظیمات" }));
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "بررسی به‌روزرسانی" }));
    await advance();
    expect(screen.getByRole("dialog", { name: title })).toBeTruthy();
    expect(screen.getByText("نسخه 1.1.0 موجود است.")).toBeTruthy();
  });

  it("keeps the header's update button after closing; the button opens the dialog again", async () => {
    renderApp(signedInAnswers({ check_update: { value: sampleRelease() } }));
    await advance();
    fireEvent.keyDown(window, { key: "Escape" });
    await advance();
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "آپدیت به نسخه ی 1.1.0" }));
    expect(screen.getByRole("dialog", { name: title })).toBeTruthy();
  });

  it("a check that finds nothing removes the release and its button", async () => {
    renderApp(signedInAnswers({ check_update: { value: sampleRelease() } }));
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "بعداً" }));
    host.answer("check_update", { value: null });
    fireEvent.click(screen.getByRole("button", { name: "تنظیمات" }));
    fireEvent.click(screen.getByRole("button", { name: "بررسی به‌روزرسانی" }));
    await advance();
    expect(screen.queryByRole("button", { name: /آپدیت به نسخه/ })).toBeNull();
    expect(screen.getByText("برنامه به‌روز است.")).toBeTruthy();
  });

  it("a failed check at start-up leaves no release", async () => {
    renderApp(signedInAnswers({ check_update: { error: NETWORK_ERROR } }));
    await advance();
    expect(screen.queryByRole("button", { name: /آپدیت به نسخه/ })).toBeNull();
  });

  it("installs: a failure shows its text; the retry starts again from 0; progress follows the events", async () => {
    renderApp(signedInAnswers({ check_update: { value: sampleRelease() }, install_update: { never: true } }));
    host.answerOnce("install_update", { error: "دانلود ناموفق بود." });
    await advance();
    host.emit("update-progress", 35);
    fireEvent.click(screen.getByRole("button", { name: "به‌روزرسانی" }));
    await advance();
    expect(screen.getByText("دانلود ناموفق بود.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "بعداً" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "تلاش دوباره" }));
    await advance();
    const bar = screen.getByRole("progressbar", { name: "پیشرفت دانلود" });
    expect(bar.getAttribute("aria-valuenow")).toBe("0");
    expect(screen.queryByText("دانلود ناموفق بود.")).toBeNull();
    host.emit("update-progress", 64);
    await advance();
    expect(bar.getAttribute("aria-valuenow")).toBe("64");
    expect(countOf("install_update")).toBe(2);
  });

  it("a check answered while the installer downloads leaves the dialog downloading", async () => {
    renderApp(signedInAnswers({ check_update: { value: sampleRelease() }, install_update: { never: true } }));
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "به‌روزرسانی" }));
    await advance();
    host.answer("check_update", { value: null });
    host.emit("auth-success", USER);
    await advance();
    expect(countOf("check_update")).toBe(2);
    expect(screen.getByRole("dialog", { name: title })).toBeTruthy();
    expect(screen.getByRole("progressbar", { name: "پیشرفت دانلود" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "بعداً" })).toBeNull();
  });

  it("an installation refused with the marker signs out instead of showing it", async () => {
    renderApp(signedInAnswers({ check_update: { value: sampleRelease({ mandatory: true }) } }));
    host.answerOnce("install_update", { error: "SESSION_EXPIRED" });
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "به‌روزرسانی" }));
    await advance();
    expect(signInShown()).toBe(true);
    expect(screen.queryByText("SESSION_EXPIRED")).toBeNull();
  });

  it("a mandatory release keeps the power button from connecting", async () => {
    renderApp(signedInAnswers({ check_update: { value: sampleRelease({ mandatory: true }) } }));
    await advance();
    expect((screen.getByRole("button", { name: "وصل شدن", hidden: true }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("recovery", () => {
  it("connection-recovered shows the notice and refreshes; the dialog stays closed", async () => {
    renderApp(signedInAnswers());
    await advance();
    const before = countOf("status");
    host.emit("connection-recovered", { message: NOTICE });
    await advance();
    expect(screen.getByText(NOTICE)).toBeTruthy();
    expect(countOf("status")).toBe(before + 1);
    expect(recoveryOpen()).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "بستن" }));
    expect(screen.queryByText(NOTICE)).toBeNull();
  });

  it("closing the dialog refreshes", async () => {
    renderApp(signedInAnswers({ app_state: { value: appState(true) }, health: { value: false } }));
    await advance();
    expect(recoveryOpen()).toBe(true);
    const before = countOf("status");
    fireEvent.click(screen.getByRole("button", { name: "فعلاً نه" }));
    await advance();
    expect(recoveryOpen()).toBe(false);
    expect(countOf("status")).toBe(before + 1);
  });
});

describe("a sign-out during the recovery dialog's check", () => {
  const REGISTERED = { registered_ip: "5.160.40.9", replaced_ips: [], message: "" };
  const ways: [string, () => void][] = [
    ["session-expired", () => host.emit("session-expired")],
    ["auth-error", () => host.emit("auth-error", "درخواست ورود معتبر نیست")],
  ];
  const steps: [string, Record<string, Answer>, number][] = [
    ["the wait between probes", { health: { value: false } }, 500],
    ["a probe", { health: { value: true, delayMs: 1_000 } }, 0],
    ["the registration", { health: { value: true }, register_ip: { value: REGISTERED, delayMs: 1_000 } }, 0],
  ];

  const cases = ways.flatMap(([way, signOut]) =>
    steps.map(([step, answers, after]) => [way, step, signOut, answers, after] as const),
  );

  it.each(cases)(
    "%s during %s ends the check: no command and no timer follow; the next sign-in finds the offer",
    async (_way, _step, signOut, answers, after) => {
      renderApp(
        signedInAnswers({ app_state: { value: appState(true) }, health: { value: false }, disconnect: { value: null } }),
      );
      await advance();
      for (const [name, answer] of Object.entries(answers)) host.answer(name, answer);
      fireEvent.click(screen.getByRole("button", { name: "DNS را بردار و اینترنت را بررسی کن" }));
      await advance(after);
      expect(screen.queryByText(/در حال/)).not.toBeNull();

      signOut();
      await advance();
      expect(signInShown()).toBe(true);
      const calls = host.calls.length;
      // Long enough for the pending answer, well short of the next probe.
      await advance(1_000);
      expect(vi.getTimerCount()).toBe(0);
      await advance(60_000);
      expect(host.calls.slice(calls)).toEqual([]);

      host.emit("auth-success", USER);
      await advance();
      expect(screen.getByRole("button", { name: "DNS را بردار و اینترنت را بررسی کن" })).toBeTruthy();
    },
  );
});

describe("what leaving the account keeps and clears", () => {
  const ADDRESS = "185.55.225.25";
  const KEPT = true;
  const CLEARED = false;

  // Each way out, and whether the status (its registered address) and the recovery notice survive it.
  // Every way keeps whether the DNS is applied, the release and the update dialog's state.
  it.each([
    ["the session-expired event", async () => void host.emit("session-expired"), CLEARED, CLEARED],
    ["the marker in a refresh", async () => {
      host.answer("status", { error: "SESSION_EXPIRED" });
      host.emit("ip-changed", "5.160.40.9");
    }, CLEARED, CLEARED],
    ["the marker in the watchdog", async () => {
      host.answer("status", { error: "SESSION_EXPIRED" });
      await advance(WATCHDOG_THROTTLE_MS);
      host.emit("window-focused");
    }, CLEARED, CLEARED],
    ["signing out in the settings", async () => {
      fireEvent.click(screen.getByRole("button", { name: "تنظیمات" }));
      fireEvent.click(screen.getByRole("button", { name: "خروج از حساب" }));
    }, CLEARED, CLEARED],
    ["an auth-error", async () => void host.emit("auth-error", "درخواست ورود معتبر نیست"), KEPT, KEPT],
  ] as [string, () => Promise<void>, boolean, boolean][])("%s", async (_way, leave, statusKept, noticeKept) => {
    renderApp(
      signedInAnswers({
        app_state: { value: appState(true) },
        take_recovery_notice: { value: { message: NOTICE } },
        check_update: { value: sampleRelease() },
      }),
    );
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "بعداً" }));
    expect([screen.getByText(ADDRESS), screen.getByText(NOTICE), screen.getByText("متصل")]).toHaveLength(3);

    await leave();
    await advance();
    expect(signInShown()).toBe(true);

    // The next sign-in, seen before its own refresh and update check answer.
    host.answer("app_state", { never: true });
    host.answer("check_update", { never: true });
    host.emit("auth-success", USER);
    await advance();
    expect({
      address: screen.getByText((_, element) => element?.tagName === "SPAN" && element.getAttribute("dir") === "ltr")
        .textContent,
      notice: screen.queryByText(NOTICE) !== null,
      power: screen.getByRole("button", { name: /وصل شدن|قطع اتصال/ }).getAttribute("aria-label"),
      updateButton: screen.queryByRole("button", { name: "آپدیت به نسخه ی 1.1.0" }) !== null,
      dialog: screen.queryByRole("dialog") !== null,
    }).toEqual({
      address: statusKept ? ADDRESS : "—",
      notice: noticeKept,
      power: "قطع اتصال",
      updateButton: true,
      dialog: false,
    });
  });
});

describe("one dialog at a time", () => {
  const UPDATE_TITLE = "نسخه 1.1.0 آماده است";
  const updateShown = () => screen.queryByRole("dialog", { name: UPDATE_TITLE }) !== null;
  const dialogs = () => screen.queryAllByRole("dialog").map((dialog) => dialog.getAttribute("aria-labelledby"));
  const focusedText = () => document.activeElement?.textContent ?? null;
  /** Connected, the address changed since the last run, and a newer release: both dialogs at start-up. */
  const bothAtStartUp = (mandatory: boolean) =>
    signedInAnswers({
      app_state: { value: appState(true) },
      status: { value: sampleStatus({ ip_state: "changed" }) },
      check_update: { value: sampleRelease({ mandatory }) },
    });

  it.each([
    ["an optional release", false],
    ["a mandatory release", true],
  ])("with %s: the recovery dialog first, alone; the update dialog once it is closed", async (_case, mandatory) => {
    renderApp(bothAtStartUp(mandatory));
    await advance();
    expect(dialogs()).toEqual(["recovery-title"]);
    expect(document.activeElement).toBe(document.body);

    fireEvent.keyDown(window, { key: "Escape" });
    await advance();
    expect(recoveryOpen()).toBe(false);
    expect(dialogs()).toEqual(["update-title"]);
    expect(focusedText()).toBe("به‌روزرسانی");
    expect(countOf("install_update")).toBe(0);

    fireEvent.keyDown(window, { key: "Escape" });
    await advance();
    expect(updateShown()).toBe(mandatory);
  });

  it("a recovery dialog opening over the update dialog takes its place and hands it back, focused", async () => {
    renderApp(signedInAnswers({ check_update: { value: sampleRelease({ mandatory: true }) } }));
    await advance();
    expect(focusedText()).toBe("به‌روزرسانی");

    host.answer("app_state", { value: appState(true) });
    host.answer("health", { value: false });
    await advance(WATCHDOG_INTERVAL_MS);
    expect(dialogs()).toEqual(["recovery-title"]);
    expect(document.activeElement).toBe(document.body);

    fireEvent.click(screen.getByRole("button", { name: "فعلاً نه" }));
    await advance();
    expect(dialogs()).toEqual(["update-title"]);
    expect(focusedText()).toBe("به‌روزرسانی");
  });
});

describe("header and sign-out", () => {
  it("has the settings button on the main screen only; the window buttons hide and minimise", async () => {
    renderApp(signedInAnswers());
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "بستن برنامه" }));
    fireEvent.click(screen.getByRole("button", { name: "کوچک کردن" }));
    fireEvent.click(screen.getByRole("button", { name: "تنظیمات" }));
    await advance();
    expect(screen.queryByRole("button", { name: "تنظیمات" })).toBeNull();
    expect(names()).toEqual(expect.arrayContaining(["plugin:window|hide", "plugin:window|minimize"]));
    fireEvent.click(screen.getByRole("button", { name: "بازگشت" }));
    expect(screen.getByRole("button", { name: "تنظیمات" })).toBeTruthy();
  });

  it("signs out through the settings screen; a failed logout changes nothing", async () => {
    renderApp(signedInAnswers());
    host.answerOnce("logout", { error: NETWORK_ERROR });
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "تنظیمات" }));
    fireEvent.click(screen.getByRole("button", { name: "خروج از حساب" }));
    await advance();
    expect(screen.getByText(USER.email)).toBeTruthy();
    expect(screen.queryByRole("status")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "خروج از حساب" }));
    await advance();
    expect(signInShown()).toBe(true);
    expect(countOf("logout")).toBe(2);
  });
});
