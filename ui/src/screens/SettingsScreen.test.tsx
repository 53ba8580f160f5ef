import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClientCountry, Release, StatusResponse } from "../bridge/records";
import type { FakeHost } from "../testing/fakeHost";
import { installFakeHost } from "../testing/installFakeHost";
import { USER, sampleRelease, sampleStatus } from "../testing/samples";
import { APP_VERSION } from "../version";
import { IP_VISIBLE_KEY } from "./ipVisibility";
import { COPY_FAILED_TEXT, SettingsScreen, type SettingsScreenProps } from "./SettingsScreen";

const NOW = new Date("2026-12-14T10:00:00Z").getTime();
const HOUR = 3_600_000;
const DAY = 24 * HOUR;

const AMBER = "border-amber-400/40 bg-amber-400/15 text-amber-200";
const EMERALD = "border-emerald-400/35 bg-emerald-400/15 text-emerald-200";
const ROSE = "border-rose-400/40 bg-rose-500/15 text-rose-200";

let host: FakeHost;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  host = installFakeHost({
    "plugin:autostart|is_enabled": { value: false },
    "plugin:autostart|enable": { value: null },
    "plugin:autostart|disable": { value: null },
    "plugin:opener|open_url": { value: null },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
  delete window.__VELDRIX_HOST__;
});

function renderSettings(props: Partial<SettingsScreenProps> = {}) {
  const callbacks = {
    onBack: vi.fn(),
    onLogout: vi.fn(() => Promise.resolve()),
    onUpdate: vi.fn(),
    onCheckUpdate: vi.fn((): Promise<Release | null> => Promise.resolve(null)),
  };
  render(<SettingsScreen user={USER} status={sampleStatus()} release={null} {...callbacks} {...props} />);
  return callbacks;
}

/** The value at the left end of the row whose label reads `label`. */
function rowValue(label: string): HTMLElement {
  const row = screen.getByText(label).closest(".justify-between") as HTMLElement;
  return row.lastElementChild as HTMLElement;
}
const banners = () => screen.queryAllByRole("status").map((banner) => banner.textContent);
const switchButton = () => screen.getByRole("button", { name: "اجرای خودکار با بالا آمدن ویندوز" });

function withSubscription(is_active: boolean, expires_at: string): StatusResponse {
  return sampleStatus({
    subscription: { plan_name: "پلن", expires_at, is_active, remaining_display: "۶ روز" },
  });
}

describe("plan", () => {
  it.each([
    ["active, 6 days and 1 hour left (counts as 7)", withSubscription(true, new Date(NOW + 6 * DAY + HOUR).toISOString()), EMERALD],
    ["active, exactly 6 days left", withSubscription(true, new Date(NOW + 6 * DAY).toISOString()), AMBER],
    ["active, already past", withSubscription(true, new Date(NOW - 3 * DAY).toISOString()), AMBER],
    ["active, no expiry", withSubscription(true, ""), EMERALD],
    ["active, an unreadable expiry", withSubscription(true, "فردا"), EMERALD],
    ["not active, soon", withSubscription(false, new Date(NOW + DAY).toISOString()), ROSE],
    ["not active, far", withSubscription(false, "2099-01-01T00:00:00Z"), ROSE],
    ["no subscription", sampleStatus({ subscription: null }), ROSE],
    ["no status", null, ROSE],
  ] as [string, StatusResponse | null, string][])("remaining time, %s", (_case, status, colours) => {
    renderSettings({ status });
    const pill = rowValue("زمان باقی‌مانده");
    expect(pill.className).toBe(`rounded-full border px-2.5 py-1 text-[11px] font-semibold tabular-nums ${colours}`);
    expect(pill.textContent).toBe(status?.subscription ? "۶ روز" : "—");
  });

  it("reads a dash for a missing plan name", () => {
    renderSettings({ status: sampleStatus({ subscription: null }) });
    expect(rowValue("پلن").textContent).toBe("—");
  });

  it("shows the service's texts as text, never as markup", () => {
    const markup = '<img src="x" onerror="window.hacked=1">';
    renderSettings({
      status: sampleStatus({
        subscription: { plan_name: markup, expires_at: "", is_active: true, remaining_display: "<b>۳</b>" },
        client_country: { code: "IR", name: "<i>ایران</i>", is_iran: true },
      }),
    });
    expect(rowValue("پلن").textContent).toBe(markup);
    expect(rowValue("زمان باقی‌مانده").textContent).toBe("<b>۳</b>");
    expect(document.querySelector("img, b, i")).toBeNull();
  });
});

describe("network", () => {
  it.each([
    ["a named country in Iran", { code: "IR", name: "ایران", is_iran: true }, "ایران", "text-amber-200", "ایران"],
    ["a code without a name", { code: "IR", name: "", is_iran: true }, "IR", "text-amber-200", "ایران"],
    ["a country abroad", { code: "DE", name: "Germany", is_iran: false }, "Germany", "text-emerald-200", "خارج از ایران"],
    ["an unknown side", { code: "DE", name: "Germany", is_iran: null }, "Germany", "text-emerald-200", null],
    ["an empty code", { code: "", name: "Germany", is_iran: false }, "نامشخص", "text-emerald-200", "خارج از ایران"],
    ["no code", { code: null, name: "Germany", is_iran: true }, "نامشخص", "text-amber-200", "ایران"],
    ["no country", null, "نامشخص", "text-emerald-200", null],
  ] as [string, ClientCountry | null, string, string, string | null][])("%s", (_case, country, text, colour, pill) => {
    renderSettings({ status: sampleStatus({ client_country: country }) });
    const [name, side] = [...rowValue("کشور").children] as HTMLElement[];
    expect(name.textContent).toBe(text);
    expect(name.className).toBe(colour);
    expect(side?.textContent ?? null).toBe(pill);
  });

  it("without a status: dashes, no DNS rows and no registered addresses", () => {
    renderSettings({ status: null });
    expect(rowValue("IP فعلی شما").textContent).toBe("—");
    expect(rowValue("کشور").textContent).toBe("نامشخص");
    expect(screen.queryByText("DNS سرور")).toBeNull();
    expect(screen.queryByText("IP های ثبت‌شده")).toBeNull();
  });

  it("masks the current and registered addresses when hidden, never the DNS servers", () => {
    localStorage.setItem(IP_VISIBLE_KEY, "hidden");
    renderSettings();
    expect(rowValue("IP فعلی شما").textContent).toBe("••••••••");
    expect(screen.getAllByText("••••••••")).toHaveLength(3);
    expect(screen.getByText("10.202.10.10")).toBeTruthy();
  });

  it("lists the registered addresses in the order received, left to right", () => {
    renderSettings();
    const rows = screen.getAllByText("IP ثبت‌شده").map((label) => label.nextElementSibling!);
    expect(rows.map((row) => row.textContent)).toEqual(["185.55.225.25", "5.160.40.8"]);
    expect(rows.every((row) => row.getAttribute("dir") === "ltr")).toBe(true);
  });

  it("has no registered-addresses card for an empty list", () => {
    renderSettings({ status: sampleStatus({ allowed_ips: [] }) });
    expect(screen.queryByText("IP های ثبت‌شده")).toBeNull();
  });

  it.each([
    ["both servers", { primary: "10.202.10.10", secondary: "10.202.10.11" }, ["10.202.10.10", "10.202.10.11"]],
    ["the secondary alone", { primary: null, secondary: "10.202.10.11" }, ["10.202.10.11"]],
    ["an empty primary", { primary: "", secondary: "10.202.10.11" }, ["10.202.10.11"]],
  ])("one DNS row for each server: %s", (_case, dns_servers, rows) => {
    renderSettings({ status: sampleStatus({ dns_servers }) });
    const buttons = screen.getAllByText("DNS سرور").map((label) => label.closest("button")!);
    expect(buttons.map((button) => button.textContent?.replace("DNS سرور", ""))).toEqual(rows);
  });

  it("writes only a DNS address left to right; its copy icon follows it in the page's direction", () => {
    renderSettings();
    const address = screen.getByText("10.202.10.10");
    expect(address.getAttribute("dir")).toBe("ltr");
    const row = address.closest("button")!;
    const copyIcon = [...row.querySelectorAll("svg")].at(-1)!;
    expect(copyIcon.closest("[dir]")).toBeNull();
    expect(address.nextElementSibling).toBe(copyIcon);
  });

  it.each([
    ["copies an address", () => Promise.resolve(), ["کپی شد"]],
    ["tells when copying failed", () => Promise.reject(new Error("denied")), [COPY_FAILED_TEXT]],
  ])("%s", async (_case, writeText, shown) => {
    const clipboard = vi.fn(writeText);
    Object.defineProperty(navigator, "clipboard", { value: { writeText: clipboard }, configurable: true });
    renderSettings();
    fireEvent.click(screen.getByText("10.202.10.11"));
    await settle();
    expect(clipboard).toHaveBeenCalledWith("10.202.10.11");
    expect(banners()).toEqual(shown);
  });
});

describe("start at logon", () => {
  it.each([
    ["on", { value: true }, "true"],
    ["off", { value: false }, "false"],
    ["unreadable", { error: "autostart unavailable" }, "false"],
  ])("shows the state read when shown: %s", async (_case, answer, pressed) => {
    host.answer("plugin:autostart|is_enabled", answer);
    renderSettings();
    await settle();
    expect(switchButton().getAttribute("aria-pressed")).toBe(pressed);
    expect(banners()).toEqual([]);
  });

  it("a failed change shows its text and keeps the switch; a later success flips it and leaves the text", async () => {
    host.answerOnce("plugin:autostart|enable", { error: "دسترسی رد شد" });
    renderSettings();
    await settle();
    fireEvent.click(switchButton());
    await settle();
    expect(switchButton().getAttribute("aria-pressed")).toBe("false");
    expect(banners()).toEqual(["دسترسی رد شد"]);

    fireEvent.click(switchButton());
    await settle();
    expect(switchButton().getAttribute("aria-pressed")).toBe("true");
    expect(banners()).toEqual(["دسترسی رد شد"]);
    fireEvent.click(switchButton());
    await settle();
    expect(host.calls.map((call) => call.name).slice(1)).toEqual([
      "plugin:autostart|enable",
      "plugin:autostart|enable",
      "plugin:autostart|disable",
    ]);
  });
});

describe("version and update", () => {
  it("shows the built-in version", () => {
    renderSettings();
    expect(rowValue("نسخه برنامه").textContent).toBe(APP_VERSION);
  });

  it.each([
    ["a release", () => Promise.resolve(sampleRelease()), ["نسخه 1.1.0 موجود است."]],
    ["none", () => Promise.resolve(null), ["برنامه به‌روز است."]],
    ["a failure", () => Promise.reject("SESSION_EXPIRED"), ["SESSION_EXPIRED"]],
  ])("the check answering %s", async (_case, answer, shown) => {
    Object.defineProperty(navigator, "clipboard", { value: { writeText: () => Promise.reject() }, configurable: true });
    const onCheckUpdate = vi.fn(answer as () => Promise<Release | null>);
    renderSettings({ onCheckUpdate });
    fireEvent.click(screen.getByText("10.202.10.10"));
    await settle();
    expect(banners()).toEqual([COPY_FAILED_TEXT]);
    fireEvent.click(screen.getByRole("button", { name: "بررسی به‌روزرسانی" }));
    await settle();
    expect(onCheckUpdate).toHaveBeenCalledTimes(1);
    expect(banners()).toEqual(shown);
  });

  it("shows the release with its changelog; its button opens the dialog", () => {
    const { onUpdate } = renderSettings({ release: sampleRelease() });
    expect(screen.getByText("نسخه 1.1.0")).toBeTruthy();
    expect(screen.getByText(/پشتیبانی از شبکه‌های جدید/).textContent).toBe(sampleRelease().changelog);
    fireEvent.click(screen.getByRole("button", { name: "به‌روزرسانی" }));
    expect(onUpdate).toHaveBeenCalledTimes(1);
  });

  it("leaves out an empty changelog", () => {
    renderSettings({ release: sampleRelease({ changelog: "" }) });
    const box = screen.getByText("نسخه 1.1.0").parentElement!;
    expect(box.children).toHaveLength(2);
  });
});

describe("account and links", () => {
  it("shows the email left to right and signs out without waiting", async () => {
    const onLogout = vi.fn(() => Promise.reject("logout failed"));
    renderSettings({ onLogout });
    expect(screen.getByText(USER.email).getAttribute("dir")).toBe("ltr");
    fireEvent.click(screen.getByRole("button", { name: "خروج از حساب" }));
    await settle();
    expect(onLogout).toHaveBeenCalledTimes(1);
    expect(banners()).toEqual([]);
  });

  it("goes back", () => {
    const { onBack } = renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "بازگشت" }));
    expect(onBack).toHaveBeenCalledTimes(1);
  });

  it("opens the site and its support page in the browser", async () => {
    host.answerOnce("plugin:opener|open_url", { error: "no browser" });
    renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "سایت" }));
    fireEvent.click(screen.getByRole("button", { name: "پشتیبانی" }));
    await settle();
    const opened = host.calls.filter((call) => call.name === "plugin:opener|open_url").map((call) => call.args);
    expect(opened).toEqual([{ url: "https://veldrix.example" }, { url: "https://veldrix.example/contact" }]);
    expect(banners()).toEqual([]);
  });
});
