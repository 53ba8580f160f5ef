import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Answer } from "../src/testing/fakeHost";
import { USER, appState, sampleRelease, sampleStatus, signedInAnswers } from "../src/testing/samples";
import { pageHarness } from "./harness";

// Each screen and dialog of the built page in its main states, against the fake host; the
// screenshots are kept in test-artifacts/page/.

const harness = pageHarness();

const NETWORK_ERROR = "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.";


/** Fails when anything is drawn beyond the window's sides: sideways overflow or text pushed out. */
async function expectInsideWindow(page: Page) {
  const outside = await page.evaluate(() =>
    Array.from(document.querySelectorAll(".app-shell *"))
      .filter((element) => {
        const box = element.getBoundingClientRect();
        return box.width > 0 && (box.left < -0.5 || box.right > window.innerWidth + 0.5);
      })
      .map((element) => element.outerHTML.slice(0, 120)),
  );
  expect(outside).toEqual([]);
}

/** Texts whose element is narrower than the text, other than those meant to be cut with an ellipsis. */
async function expectNoClippedText(page: Page) {
  const clipped = await page.evaluate(() =>
    Array.from(document.querySelectorAll(".app-shell *"))
      .filter((element) => {
        const style = getComputedStyle(element);
        return (
          element.scrollWidth > element.clientWidth + 1 &&
          style.overflowX !== "visible" &&
          style.textOverflow !== "ellipsis" &&
          element.tagName !== "MAIN"
        );
      })
      .map((element) => element.outerHTML.slice(0, 120)),
  );
  expect(clipped).toEqual([]);
}

async function settled(page: Page) {
  // Springs and fades of a screen that has just appeared run for well under a second.
  await page.waitForTimeout(700);
  await expectInsideWindow(page);
  await expectNoClippedText(page);
}

describe("splash screen", () => {
  it("shows the mark, the steps and a spinner while start-up runs", async () => {
    const page = await harness.open("/", { answers: { session: { never: true } } });
    await page.getByText("در حال بررسی اتصال و نشست…").waitFor();
    expect(await page.getByText("آماده‌سازی DNS").count()).toBe(1);
    await settled(page);
    await harness.screenshot("splash");
  });

  it("shows a failed start-up with its retry, which starts again", async () => {
    const page = await harness.open("/", {
      answers: { session: { error: NETWORK_ERROR }, take_recovery_notice: { value: null } },
    });
    const retry = page.getByRole("button", { name: "تلاش دوباره" });
    await retry.waitFor();
    expect(await page.getByText(NETWORK_ERROR).count()).toBe(1);
    expect(await page.getByText("آماده‌سازی DNS").count()).toBe(0);
    await settled(page);
    await harness.screenshot("splash-error");

    await harness.answer("session", { never: true });
    await retry.click();
    await page.getByText("آماده‌سازی DNS").waitFor();
    expect((await harness.calls()).filter((call) => call.name === "session")).toHaveLength(2);
  });
});

describe("sign-in screen", () => {
  it("starts a browser sign-in and waits for it; the registration page opens in the browser", async () => {
    const page = await harness.open("/", {
      answers: {
        session: { value: null },
        take_recovery_notice: { value: null },
        begin_browser_login: { value: null },
        "plugin:opener|open_url": { value: null },
      },
    });
    const start = page.getByRole("button", { name: "ورود از طریق مرورگر" });
    await start.waitFor();
    await settled(page);
    await harness.screenshot("sign-in");

    await page.getByRole("link", { name: "حساب ندارید؟ ثبت‌نام در سایت" }).click();
    expect(page.url()).toBe(`${harness.origin}/`);

    await start.click();
    await page.getByText("در مرورگر وارد شوید…").waitFor();
    await harness.emit("auth-error", "درخواست ورود معتبر نیست");
    await page.getByRole("alert").waitFor();
    await settled(page);
    await harness.screenshot("sign-in-waiting");

    const calls = (await harness.calls()).map((call) => [call.name, call.args]);
    expect(calls).toContainEqual(["plugin:opener|open_url", { url: "https://veldrix.example/auth/register" }]);
    expect(calls).toContainEqual(["begin_browser_login", {}]);
  });

  it("goes to the main screen when the sign-in completes", async () => {
    const page = await harness.open("/", { answers: signedInAnswers({ session: { value: null } }) });
    await page.getByRole("button", { name: "ورود از طریق مرورگر" }).waitFor();
    await harness.emit("auth-success", USER);
    await page.getByRole("button", { name: "وصل شدن" }).waitFor();
  });
});

describe("main screen", () => {
  it("connected: green pill, the registered address and a red power button", async () => {
    const page = await harness.open("/", { answers: signedInAnswers({ app_state: { value: appState(true) } }) });
    const power = page.getByRole("button", { name: "قطع اتصال" });
    await power.waitFor();
    expect(await power.isEnabled()).toBe(true);
    expect(await page.getByText("185.55.225.25").getAttribute("dir")).toBe("ltr");
    expect(await page.getByText("خودکار").count()).toBe(1);
    await page.getByRole("img", { name: "لوگوی Veldrix" }).evaluate((image: HTMLImageElement) => image.decode());
    await settled(page);
    await harness.screenshot("main-connected");
  });

  it("disconnected: connects, then shows the replaced addresses", async () => {
    const page = await harness.open("/", {
      answers: signedInAnswers({
        connect: { value: { registered_ip: "185.55.225.25", replaced_ips: ["5.160.40.8", "203.0.113.7"], message: "" } },
      }),
    });
    await page.getByText("قطع — برای اتصال کلیک کنید").waitFor();
    await settled(page);
    await harness.screenshot("main-disconnected");

    await page.getByRole("button", { name: "وصل شدن" }).click();
    await page.getByText("IP قبلی (5.160.40.8، 203.0.113.7) جایگزین شد.").waitFor();
    await settled(page);
    await harness.screenshot("main-replaced-addresses");
    expect((await harness.calls()).filter((call) => call.name === "connect")).toEqual([
      { name: "connect", args: { ip: null, previousIps: [] } },
    ]);
  });

  it("masks the address when the eye button hid it, and remembers the choice", async () => {
    const page = await harness.open("/", {
      answers: signedInAnswers(),
      storage: { "veldrix:ip-visible": "hidden" },
    });
    const eye = page.getByRole("button", { name: "نمایش IP" });
    await eye.waitFor();
    expect(await page.getByText("••••••••").count()).toBe(1);
    await settled(page);
    await harness.screenshot("main-hidden-address");

    await eye.click();
    await page.getByText("185.55.225.25").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("veldrix:ip-visible"))).toBe("shown");
  });

  it("shows its banners in their order: warning, recovery notice, information, error", async () => {
    const page = await harness.open("/", {
      answers: signedInAnswers({
        status: { value: sampleStatus({ ip_state: "changed" }) },
        connect: { error: "اعمال DNS ناموفق بود." },
      }),
    });
    await page.getByRole("button", { name: "وصل شدن" }).click();
    await page.getByText("اعمال DNS ناموفق بود.").waitFor();
    await harness.emit("connection-recovered", { message: "DNS سرویس برداشته شد و اتصال اینترنت شما برقرار شد." });
    await harness.emit("ip-changed", "5.160.40.9");
    await page.getByText("IP شما تغییر کرده است. برای ادامه دوباره وصل شوید.").waitFor();

    const banners = await page.getByRole("status").allTextContents();
    expect(banners).toEqual([
      "IP شما تغییر کرده است. برای ادامه، دوباره روی «وصل شوم» بزنید.",
      "DNS سرویس برداشته شد و اتصال اینترنت شما برقرار شد.",
      "IP شما تغییر کرده است. برای ادامه دوباره وصل شوید.",
      "اعمال DNS ناموفق بود.",
    ]);
    await settled(page);
    await harness.screenshot("main-banners");
  });
});

describe("settings screen", () => {
  it("shows the account (a long email cut short), plan, start at logon, network, addresses and version", async () => {
    const page = await harness.open("/", {
      answers: signedInAnswers({
        session: { value: { ...USER, email: "mohammadreza.hosseini.tabatabaei@example-company.co.ir" } },
        "plugin:autostart|is_enabled": { value: true },
      }),
    });
    await page.getByRole("button", { name: "تنظیمات" }).click();
    await page.getByRole("heading", { name: "تنظیمات" }).waitFor();
    await expect.poll(() => page.getByRole("button", { name: /اجرای خودکار/ }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.getByRole("button", { name: "تنظیمات" }).count()).toBe(0);
    await settled(page);
    await harness.screenshot("settings");

    await page.getByRole("button", { name: "بررسی به‌روزرسانی" }).click();
    await page.getByText("برنامه به‌روز است.").waitFor();
    await page.getByRole("button", { name: "پشتیبانی" }).click();
    await page.locator("main").evaluate((main) => main.scrollTo(0, main.scrollHeight));
    await settled(page);
    await harness.screenshot("settings-end");
    expect((await harness.calls()).map((call) => [call.name, call.args])).toContainEqual([
      "plugin:opener|open_url",
      { url: "https://veldrix.example/contact" },
    ]);
  });
});

describe("update dialog", () => {
  it("offers an optional release that Escape dismisses; the header keeps its button", async () => {
    const page = await harness.open("/", { answers: signedInAnswers({ check_update: { value: sampleRelease() } }) });
    const dialog = page.getByRole("dialog", { name: "نسخه 1.1.0 آماده است" });
    await dialog.waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("به‌روزرسانی");
    await settled(page);
    await harness.screenshot("update-optional");

    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "آپدیت به نسخه ی 1.1.0" }).click();
    await dialog.waitFor();
  });

  it("cannot be dismissed for a mandatory release", async () => {
    const page = await harness.open("/", {
      answers: signedInAnswers({ check_update: { value: sampleRelease({ mandatory: true, version: "2.0.0" }) } }),
    });
    const dialog = page.getByRole("dialog", { name: "نسخه 2.0.0 آماده است" });
    await dialog.waitFor();
    await page.keyboard.press("Escape");
    await page.mouse.click(10, 590);
    expect(await dialog.isVisible()).toBe(true);
    expect(await dialog.getByRole("button", { name: "بستن" }).count()).toBe(0);
    expect(await dialog.getByRole("button", { name: "بعداً" }).count()).toBe(0);
    // Nor can the keyboard reach the screen behind it.
    for (let press = 0; press < 6; press++) {
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => document.activeElement?.closest("header, main") ?? null)).toBeNull();
    }
    await settled(page);
    await harness.screenshot("update-mandatory");
  });

  it("shows the download's progress, then its failure with a retry", async () => {
    const page = await harness.open("/", {
      answers: signedInAnswers({ check_update: { value: sampleRelease() }, install_update: { never: true } }),
    });
    await page.getByRole("button", { name: "به‌روزرسانی" }).click();
    await harness.emit("update-progress", 42);
    const bar = page.getByRole("progressbar", { name: "پیشرفت دانلود" });
    await expect.poll(() => bar.getAttribute("aria-valuenow")).toBe("42");
    expect(await page.getByRole("button", { name: "در حال دانلود…" }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(1);
    await settled(page);
    await harness.screenshot("update-downloading");

    await page.close();
    const again = await harness.open("/", {
      answers: signedInAnswers({
        check_update: { value: sampleRelease() },
        install_update: { error: "دانلود به‌روزرسانی ناموفق بود. دوباره تلاش کنید." },
      }),
    });
    await again.getByRole("button", { name: "به‌روزرسانی" }).click();
    await again.getByText("دانلود به‌روزرسانی ناموفق بود. دوباره تلاش کنید.").waitFor();
    expect(await again.getByRole("button", { name: "تلاش دوباره" }).isEnabled()).toBe(true);
    await settled(again);
    await harness.screenshot("update-error");
  });
});

describe("recovery dialog", () => {
  /** Connected, and the service out of reach: the watchdog opens the dialog. */
  async function openRecovery() {
    const page = await harness.open("/", {
      answers: signedInAnswers({ app_state: { value: appState(true) }, health: { value: false } }),
    });
    await page.getByRole("dialog", { name: "اینترنت شما وصل نیست" }).waitFor();
    return page;
  }

  it("offers to remove the DNS", async () => {
    const page = await openRecovery();
    await settled(page);
    await harness.screenshot("recovery-offer");
  });

  it.each([
    ["removing", { disconnect: { never: true } }, "در حال برداشتن DNS…"],
    ["checking", { disconnect: { value: null }, health: { never: true } }, "در حال بررسی اینترنت…"],
    [
      "registering",
      { disconnect: { value: null }, health: { value: true }, register_ip: { never: true } },
      "اینترنت وصل شد؛ در حال ثبت IP جدید…",
    ],
    [
      "done",
      {
        disconnect: { value: null },
        health: { value: true },
        register_ip: { value: { registered_ip: "5.160.40.9", replaced_ips: [], message: "" } },
        app_state: { value: appState(false) },
      },
      "IP شما با موفقیت ثبت شد",
    ],
    ["error", { disconnect: { error: "برای تغییر DNS ویندوز، اجازه ادمین لازم است." } }, "برای تغییر DNS ویندوز، اجازه ادمین لازم است."],
    [
      "offline",
      { disconnect: { value: null }, health: { value: false } },
      "اینترنت هنوز وصل نیست. اتصال مودم/شبکه را بررسی کنید و دوباره تلاش کنید.",
    ],
  ] as [string, Record<string, Answer>, string][])("in its phase %s", async (phase, answers, text) => {
    const page = await openRecovery();
    for (const [name, answer] of Object.entries(answers)) await harness.answer(name, answer);
    await page.getByRole("button", { name: "DNS را بردار و اینترنت را بررسی کن" }).click();
    await page.getByText(text).waitFor({ timeout: 10_000 });
    if (phase === "done") expect(await page.getByText("5.160.40.9").getAttribute("dir")).toBe("ltr");
    await settled(page);
    await harness.screenshot(`recovery-${phase}`);
  });
});
