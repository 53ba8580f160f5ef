import type { Locator, Page } from "playwright-core";
import colors from "tailwindcss/colors";
import { describe, expect, it } from "vitest";
import { CONNECTION_STATES } from "../src/testing/connectionStates";
import type { Answer } from "../src/testing/fakeHost";
import { USER, appState, sampleRelease, sampleStatus, signedInAnswers } from "../src/testing/samples";
import { pageHarness } from "./harness";

// Each screen and dialog of the built page in its main states, against the fake host; the
// screenshots are kept in test-artifacts/page/.

const harness = pageHarness();

const NETWORK_ERROR = "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.";
const PASSWORD_NOTE = "رمز عبور شما فقط در مرورگر وارد می‌شود و هرگز در برنامه ذخیره نمی‌شود.";
const REGISTER_LINK = "حساب ندارید؟ ثبت‌نام در سایت";
/** The main screen's texts, disconnected, with its messages below the connection pill. */
function disconnectedMainTexts(messages: string[] = []): string[] {
  const [pill, ...rest] = CONNECTION_STATES.find((state) => state.name === "disconnected")!.texts;
  return [pill, ...messages, ...rest];
}
const CHANGELOG = "پشتیبانی از شبکه‌های جدید\nرفع خطای اتصال پس از تغییر آی‌پی";
const RECOVERY_HEAD = [
  "اینترنت شما وصل نیست",
  "DNS سرویس روی ویندوز فعال است. اگر IP شما تغییر کرده باشد، همین می‌تواند اینترنت را قطع کند.",
];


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

/** The texts drawn inside the element: for each element shown, the text it holds itself, in document order. */
function shownTexts(scope: Locator): Promise<string[]> {
  return scope.evaluate((root) => {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
    const texts: string[] = [];
    for (let element: Node | null = root; element; element = walker.nextNode()) {
      const own = Array.from(element.childNodes).filter((child) => child.nodeType === Node.TEXT_NODE);
      const text = own.map((child) => child.textContent).join("").trim();
      if (text && (element as Element).checkVisibility()) texts.push(text);
    }
    return texts;
  });
}

/** A colour of the utility sheet's palette, as the browser computes it, at the given opacity. */
function paint(hex: string, alpha = 1): string {
  const [r, g, b] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return alpha === 1 ? `rgb(${r}, ${g}, ${b})` : `rgba(${r}, ${g}, ${b}, ${alpha})`;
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
    expect(await shownTexts(page.locator(".app-shell"))).toEqual([
      "Veldrix",
      "در حال بررسی اتصال و نشست…",
      "اتصال امن",
      "بررسی نشست",
      "آماده‌سازی DNS",
    ]);
    await settled(page);
    await harness.screenshot("splash");
  });

  it("shows a failed start-up with its retry, which starts again", async () => {
    const page = await harness.open("/", {
      answers: { session: { error: NETWORK_ERROR }, take_recovery_notice: { value: null } },
    });
    const retry = page.getByRole("button", { name: "تلاش دوباره" });
    await retry.waitFor();
    expect(await shownTexts(page.locator(".app-shell"))).toEqual([
      "Veldrix",
      "در حال بررسی اتصال و نشست…",
      NETWORK_ERROR,
      "تلاش دوباره",
    ]);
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
    expect(await shownTexts(page.locator(".app-shell"))).toEqual([
      "ورود به Veldrix",
      "با حساب کاربری سایت وارد شوید؛ همین حساب اشتراک DNS شما را فعال می‌کند.",
      "ورود از طریق مرورگر",
      PASSWORD_NOTE,
      REGISTER_LINK,
    ]);
    await settled(page);
    await harness.screenshot("sign-in");

    await page.getByRole("link", { name: REGISTER_LINK }).click();
    expect(page.url()).toBe(`${harness.origin}/`);

    await start.click();
    await page.getByText("در مرورگر وارد شوید…").waitFor();
    await harness.emit("auth-error", "درخواست ورود معتبر نیست");
    await page.getByRole("alert").waitFor();
    expect(await shownTexts(page.locator(".app-shell"))).toEqual([
      "ورود به Veldrix",
      "صفحه ورود در مرورگر باز شد. پس از ورود، به‌طور خودکار به برنامه برمی‌گردید.",
      "درخواست ورود معتبر نیست",
      "در مرورگر وارد شوید…",
      "بازکردن دوباره مرورگر",
      "انصراف",
      PASSWORD_NOTE,
      REGISTER_LINK,
    ]);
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
  const CONNECTED = {
    pill: {
      color: paint(colors.emerald[300]),
      background: paint(colors.emerald[400], 0.1),
      border: paint(colors.emerald[400], 0.3),
    },
    dot: paint(colors.emerald[400]),
    hint: paint(colors.emerald[300], 0.9),
    power: `linear-gradient(to left, ${paint(colors.rose[500])}, ${paint(colors.rose[600])})`,
  };
  const DISCONNECTED = {
    pill: {
      color: paint(colors.rose[300]),
      background: paint(colors.rose[500], 0.1),
      border: paint(colors.rose[400], 0.3),
    },
    dot: paint(colors.rose[400]),
    hint: paint(colors.rose[200], 0.8),
    power: `linear-gradient(to left, ${paint(colors.green[500])}, ${paint(colors.emerald[600])})`,
  };

  it.each(CONNECTION_STATES)("$name: its texts, roles and colours", async (state) => {
    const { connected, busy, pill, power: powerName, hint, texts } = state;
    const page = await harness.open("/", {
      answers: signedInAnswers({
        app_state: { value: appState(connected) },
        connect: { never: true },
        disconnect: { never: true },
      }),
    });
    const power = page.getByRole("button", { name: powerName });
    await power.waitFor();
    if (busy) {
      await power.click();
      await page.getByText(hint, { exact: true }).waitFor();
      // Away from the button, which shows its hover colours under the pointer.
      await page.mouse.move(0, 0);
    }
    expect(await shownTexts(page.locator("main"))).toEqual(texts);
    expect(await power.isDisabled()).toBe(busy);

    const pillElement = page.locator("main").getByText(pill, { exact: true });
    const drawn = {
      pill: await pillElement.evaluate((element) => {
        const style = getComputedStyle(element);
        return { color: style.color, background: style.backgroundColor, border: style.borderTopColor };
      }),
      dot: await pillElement
        .locator(":scope > span > span")
        .last()
        .evaluate((dot) => getComputedStyle(dot).backgroundColor),
      hint: await page.getByText(hint, { exact: true }).evaluate((line) => getComputedStyle(line).color),
      power: await power.evaluate((button) => getComputedStyle(button).backgroundImage),
    };
    expect(drawn).toEqual(connected ? CONNECTED : DISCONNECTED);
  });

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
    expect(await shownTexts(page.locator("main"))).toEqual(disconnectedMainTexts());
    await settled(page);
    await harness.screenshot("main-disconnected");

    await page.getByRole("button", { name: "وصل شدن" }).click();
    await page.getByText("IP قبلی (5.160.40.8، 203.0.113.7) جایگزین شد.").waitFor();
    expect(await shownTexts(page.locator("main"))).toEqual(
      disconnectedMainTexts(["IP قبلی (5.160.40.8، 203.0.113.7) جایگزین شد."]),
    );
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
    expect(await shownTexts(page.locator("main"))).toEqual(
      disconnectedMainTexts().map((text) => (text === "185.55.225.25" ? "••••••••" : text)),
    );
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

    const banners = [
      "IP شما تغییر کرده است. برای ادامه، دوباره روی «وصل شوم» بزنید.",
      "DNS سرویس برداشته شد و اتصال اینترنت شما برقرار شد.",
      "IP شما تغییر کرده است. برای ادامه دوباره وصل شوید.",
      "اعمال DNS ناموفق بود.",
    ];
    expect(await page.getByRole("status").allTextContents()).toEqual(banners);
    // No "automatic" badge: the address is not the registered one.
    expect(await shownTexts(page.locator("main"))).toEqual(
      disconnectedMainTexts(banners).filter((text) => text !== "خودکار"),
    );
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
    // Each DNS row: the label at the right end; the address, then its copy icon at the left end.
    for (const address of ["10.202.10.10", "10.202.10.11"]) {
      const row = page.getByRole("button", { name: `DNS سرور ${address}` });
      const [rowBox, label, value, icon] = await Promise.all([
        row.boundingBox(),
        row.getByText("DNS سرور").boundingBox(),
        row.getByText(address, { exact: true }).boundingBox(),
        row.locator("svg").last().boundingBox(),
      ]);
      expect(Math.abs(icon!.x - rowBox!.x)).toBeLessThan(1);
      expect(icon!.x + icon!.width).toBeLessThanOrEqual(value!.x);
      expect(value!.x + value!.width).toBeLessThanOrEqual(label!.x);
    }
    const settingsTexts = [
      "تنظیمات",
      "حساب، اتصال خودکار و به‌روزرسانی",
      "حساب",
      "mohammadreza.hosseini.tabatabaei@example-company.co.ir",
      "خروج از حساب",
      "پلن",
      "پلن سه‌ماهه",
      "زمان باقی‌مانده",
      "۸۴ روز",
      "اجرای خودکار با بالا آمدن ویندوز",
      "IP فعلی شما",
      "185.55.225.25",
      "کشور",
      "ایران",
      "ایران",
      "DNS سرور",
      "10.202.10.10",
      "DNS سرور",
      "10.202.10.11",
      "IP های ثبت‌شده",
      "IP ثبت‌شده",
      "185.55.225.25",
      "IP ثبت‌شده",
      "5.160.40.8",
      "نسخه برنامه",
      "1.0.14",
      "بررسی به‌روزرسانی",
    ];
    const footer = ["سایت", "·", "پشتیبانی"];
    expect(await shownTexts(page.locator("main"))).toEqual([...settingsTexts, ...footer]);
    await settled(page);
    await harness.screenshot("settings");

    await page.getByRole("button", { name: "بررسی به‌روزرسانی" }).click();
    await page.getByText("برنامه به‌روز است.").waitFor();
    await page.getByRole("button", { name: "پشتیبانی" }).click();
    expect(await shownTexts(page.locator("main"))).toEqual([...settingsTexts, "برنامه به‌روز است.", ...footer]);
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
    expect(await shownTexts(dialog)).toEqual([
      "نسخه 1.1.0 آماده است",
      "برای دریافت نسخه جدید، به‌روزرسانی را شروع کنید.",
      CHANGELOG,
      "به‌روزرسانی",
      "بعداً",
    ]);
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
    expect(await shownTexts(dialog)).toEqual([
      "نسخه 2.0.0 آماده است",
      "این به‌روزرسانی اجباری است و تا نصب آن امکان استفاده از برنامه نیست.",
      CHANGELOG,
      "به‌روزرسانی",
    ]);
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
    expect(await shownTexts(page.getByRole("dialog"))).toEqual([
      "نسخه 1.1.0 آماده است",
      "برای دریافت نسخه جدید، به‌روزرسانی را شروع کنید.",
      CHANGELOG,
      "42%",
      "در حال دانلود…",
    ]);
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
    expect(await shownTexts(again.getByRole("dialog"))).toEqual([
      "نسخه 1.1.0 آماده است",
      "برای دریافت نسخه جدید، به‌روزرسانی را شروع کنید.",
      CHANGELOG,
      "دانلود به‌روزرسانی ناموفق بود. دوباره تلاش کنید.",
      "تلاش دوباره",
      "بعداً",
    ]);
    await settled(again);
    await harness.screenshot("update-error");
  });
});

describe("one dialog at a time", () => {
  it.each([
    ["an optional release", false],
    ["a mandatory release", true],
  ])("with %s and a changed address at start-up: recovery first, then the update", async (_case, mandatory) => {
    const page = await harness.open("/", {
      answers: signedInAnswers({
        app_state: { value: appState(true) },
        status: { value: sampleStatus({ ip_state: "changed" }) },
        check_update: { value: sampleRelease({ mandatory }) },
        install_update: { never: true },
      }),
    });
    const recovery = page.getByRole("dialog", { name: "اینترنت شما وصل نیست" });
    const update = page.getByRole("dialog", { name: "نسخه 1.1.0 آماده است" });
    await recovery.waitFor();
    await expect.poll(() => harness.calls().then((calls) => calls.some((call) => call.name === "check_update"))).toBe(true);
    expect(await page.getByRole("dialog").count()).toBe(1);
    expect(await shownTexts(recovery)).toEqual([...RECOVERY_HEAD, "DNS را بردار و اینترنت را بررسی کن", "فعلاً نه"]);
    await settled(page);
    await harness.screenshot(`dialogs-recovery-first${mandatory ? "-mandatory" : ""}`);

    // Enter reaches nothing; Tab reaches the recovery dialog's buttons alone.
    await page.keyboard.press("Enter");
    const reached: string[] = [];
    for (let press = 0; press < 4; press++) {
      await page.keyboard.press("Tab");
      reached.push(
        await page.evaluate(() => {
          const focused = document.activeElement;
          if (!focused || focused === document.body) return "nothing";
          return `${focused.closest("[role=dialog]")?.getAttribute("aria-labelledby") ?? "behind"}: ${focused.textContent}`;
        }),
      );
    }
    // Past the last button the focus leaves the page, and comes back to the first.
    const offer = "recovery-title: DNS را بردار و اینترنت را بررسی کن";
    expect(reached).toEqual([offer, "recovery-title: فعلاً نه", "nothing", offer]);

    await page.keyboard.press("Escape");
    await update.waitFor();
    expect(await recovery.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("به‌روزرسانی");
    expect((await harness.calls()).filter((call) => call.name === "install_update")).toEqual([]);

    await page.keyboard.press("Escape");
    await expect.poll(() => update.count()).toBe(mandatory ? 1 : 0);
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
    expect(await shownTexts(page.getByRole("dialog"))).toEqual([
      ...RECOVERY_HEAD,
      "DNS را بردار و اینترنت را بررسی کن",
      "فعلاً نه",
    ]);
    await settled(page);
    await harness.screenshot("recovery-offer");
  });

  const ADMIN_NEEDED = "برای تغییر DNS ویندوز، اجازه ادمین لازم است.";
  const OFFLINE = "اینترنت هنوز وصل نیست. اتصال مودم/شبکه را بررسی کنید و دوباره تلاش کنید.";
  it.each([
    ["removing", { disconnect: { never: true } }, [...RECOVERY_HEAD, "در حال برداشتن DNS…"]],
    ["checking", { disconnect: { value: null }, health: { never: true } }, [...RECOVERY_HEAD, "در حال بررسی اینترنت…"]],
    [
      "registering",
      { disconnect: { value: null }, health: { value: true }, register_ip: { never: true } },
      [...RECOVERY_HEAD, "اینترنت وصل شد؛ در حال ثبت IP جدید…"],
    ],
    [
      "done",
      {
        disconnect: { value: null },
        health: { value: true },
        register_ip: { value: { registered_ip: "5.160.40.9", replaced_ips: [], message: "" } },
        app_state: { value: appState(false) },
      },
      ["IP شما با موفقیت ثبت شد", "5.160.40.9", "باشه"],
    ],
    ["error", { disconnect: { error: ADMIN_NEEDED } }, [...RECOVERY_HEAD, ADMIN_NEEDED, "تلاش دوباره"]],
    ["offline", { disconnect: { value: null }, health: { value: false } }, [...RECOVERY_HEAD, OFFLINE, "تلاش دوباره", "بستن"]],
  ] as [string, Record<string, Answer>, string[]][])("in its phase %s", async (phase, answers, texts) => {
    const page = await openRecovery();
    for (const [name, answer] of Object.entries(answers)) await harness.answer(name, answer);
    await page.getByRole("button", { name: "DNS را بردار و اینترنت را بررسی کن" }).click();
    await page.getByText(texts.at(-1)!, { exact: true }).waitFor({ timeout: 10_000 });
    expect(await shownTexts(page.getByRole("dialog"))).toEqual(texts);
    if (phase === "done") expect(await page.getByText("5.160.40.9").getAttribute("dir")).toBe("ltr");
    await settled(page);
    await harness.screenshot(`recovery-${phase}`);
  });

  it.each([
    ["session-expired", null],
    ["auth-error", "درخواست ورود معتبر نیست"],
  ])("a sign-out by %s during its check ends the check: nothing follows it", async (event, payload) => {
    const page = await openRecovery();
    await harness.answer("disconnect", { value: null });
    await page.clock.install();
    await page.getByRole("button", { name: "DNS را بردار و اینترنت را بررسی کن" }).click();
    await page.getByText("در حال بررسی اینترنت…").waitFor();
    await expect.poll(() => harness.calls().then((calls) => calls.filter((call) => call.name === "health").length)).toBe(2);

    await harness.emit(event, payload);
    await page.getByRole("button", { name: "ورود از طریق مرورگر" }).waitFor();
    const before = (await harness.calls()).length;
    // Past every probe the check would still have made.
    await page.clock.runFor(10_000);
    expect((await harness.calls()).slice(before)).toEqual([]);
  });
});
