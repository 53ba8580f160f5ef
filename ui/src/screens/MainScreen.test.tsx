import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { StatusResponse } from "../bridge/records";
import { CONNECTION_STATES } from "../testing/connectionStates";
import type { FakeHost } from "../testing/fakeHost";
import { installFakeHost } from "../testing/installFakeHost";
import { sampleStatus } from "../testing/samples";
import { IP_VISIBLE_KEY } from "./ipVisibility";
import { ADAPTER_CHANGED_TEXT, IP_CHANGED_TEXT, MainScreen, type MainScreenProps } from "./MainScreen";

let host: FakeHost;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

beforeEach(() => {
  host = installFakeHost({
    connect: { value: { registered_ip: "185.55.225.25", replaced_ips: [], message: "" } },
    disconnect: { value: null },
  });
});

afterEach(() => {
  cleanup();
  localStorage.clear();
  delete window.__VELDRIX_HOST__;
});

function renderMain(props: Partial<MainScreenProps> = {}) {
  const callbacks = {
    onRefresh: vi.fn(() => Promise.resolve()),
    onDismissRecovery: vi.fn(),
  };
  render(
    <MainScreen
      status={sampleStatus()}
      dnsApplied={false}
      mandatoryUpdate={false}
      recoveryNotice={null}
      {...callbacks}
      {...props}
    />,
  );
  return callbacks;
}

const power = () => screen.getByRole("button", { name: /وصل شدن|قطع اتصال/ }) as HTMLButtonElement;
const banners = () => screen.queryAllByRole("status").map((banner) => banner.textContent);
const address = () => screen.getByText((_, element) => element?.getAttribute("dir") === "ltr").textContent;

/** The screen's texts in document order, one entry per text node. */
function shownTexts(): string[] {
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const texts: string[] = [];
  while (walker.nextNode()) {
    const text = walker.currentNode.textContent!.trim();
    if (text) texts.push(text);
  }
  return texts;
}

describe("what the screen shows in each connection state", () => {
  it.each(CONNECTION_STATES)("$name", async ({ connected, busy, power: powerName, texts }) => {
    host.answer("connect", { never: true });
    host.answer("disconnect", { never: true });
    renderMain({ dnsApplied: connected });
    if (busy) fireEvent.click(power());
    await settle();
    expect(shownTexts()).toEqual(texts);
    expect(screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"))).toEqual([
      "پنهان کردن IP",
      powerName,
    ]);
    expect(screen.getByRole("img").getAttribute("alt")).toBe("لوگوی Veldrix");
  });
});

describe("the power button", () => {
  const inactive = sampleStatus({ subscription: { ...sampleStatus().subscription!, is_active: false } });
  it.each([
    ["disconnected, no status yet", false, null, false, false],
    ["disconnected, active subscription and a server", false, sampleStatus(), false, true],
    ["disconnected, the address changed", false, sampleStatus({ ip_state: "changed" }), false, true],
    ["disconnected, the server address empty", false, sampleStatus({ dns_servers: { primary: "", secondary: null } }), false, true],
    ["disconnected, no server", false, sampleStatus({ dns_servers: { primary: null, secondary: "10.202.10.11" } }), false, false],
    ["disconnected, a mandatory update", false, sampleStatus(), true, false],
    ["disconnected, an inactive subscription", false, inactive, false, false],
    ["disconnected, no subscription", false, sampleStatus({ subscription: null }), false, false],
    ["disconnected, over IPv6", false, sampleStatus({ ip_state: "ipv6" }), false, false],
    ["connected, no status yet", true, null, false, true],
    ["connected, a mandatory update", true, sampleStatus(), true, true],
    ["connected, an inactive subscription", true, inactive, false, true],
  ] as [string, boolean, StatusResponse | null, boolean, boolean][])(
    "%s",
    (_case, dnsApplied, status, mandatoryUpdate, enabled) => {
      renderMain({ dnsApplied, status, mandatoryUpdate });
      expect(power().disabled).toBe(!enabled);
      expect(power().getAttribute("aria-label")).toBe(dnsApplied ? "قطع اتصال" : "وصل شدن");
    },
  );

  it("connects: busy meanwhile, then the replaced addresses and a refresh", async () => {
    host.answer("connect", {
      value: { registered_ip: "185.55.225.25", replaced_ips: ["203.0.113.7", "198.51.100.2"], message: "" },
      delayMs: 20,
    });
    const { onRefresh, onDismissRecovery } = renderMain();
    fireEvent.click(power());
    expect(onDismissRecovery).toHaveBeenCalledTimes(1);
    expect(power().disabled).toBe(true);
    expect(power().textContent).toBe("در حال اعمال…");
    expect(screen.getByText("لطفاً صبر کنید")).toBeTruthy();

    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(host.calls).toEqual([{ name: "connect", args: { ip: null, previousIps: [] } }]);
    expect(banners()).toEqual(["IP قبلی (203.0.113.7، 198.51.100.2) جایگزین شد."]);
    expect(onRefresh).toHaveBeenCalledTimes(1);
    expect(power().disabled).toBe(false);
  });

  it("connects without replaced addresses: no information", async () => {
    const { onRefresh } = renderMain();
    fireEvent.click(power());
    await settle();
    expect(banners()).toEqual([]);
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the command fails: no refresh", () => host.answer("connect", { error: "اعمال DNS ناموفق بود." }), 0],
    ["the refresh fails", () => undefined, 1],
  ])("%s, the error banner shows its text", async (_case, script, refreshes) => {
    script();
    const onRefresh = vi.fn(() => Promise.reject("اعمال DNS ناموفق بود."));
    renderMain({ onRefresh });
    fireEvent.click(power());
    await settle();
    expect(banners()).toEqual(["اعمال DNS ناموفق بود."]);
    expect(onRefresh).toHaveBeenCalledTimes(refreshes);
    expect(power().disabled).toBe(false);
  });

  it("disconnects, also without a subscription, and sets no information", async () => {
    const { onRefresh } = renderMain({ dnsApplied: true, status: sampleStatus({ subscription: null }) });
    fireEvent.click(power());
    await settle();
    expect(host.calls).toEqual([{ name: "disconnect", args: {} }]);
    expect(onRefresh).toHaveBeenCalledTimes(1);
    expect(banners()).toEqual([]);
  });
});

describe("messages", () => {
  it("shows the warning, the notice, the information and the error in this order", async () => {
    host.answer("connect", { error: "خطا" });
    const { onDismissRecovery } = renderMain({ status: sampleStatus({ ip_state: "changed" }), recoveryNotice: "اعلان" });
    fireEvent.click(power());
    await settle();
    host.emit("adapter-changed");
    await settle();
    expect(banners()).toEqual([
      "IP شما تغییر کرده است. برای ادامه، دوباره روی «وصل شوم» بزنید.",
      "اعلان",
      ADAPTER_CHANGED_TEXT,
      "خطا",
    ]);
    expect(onDismissRecovery).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "بستن" }));
    expect(onDismissRecovery).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["ip-changed", "203.0.113.9", IP_CHANGED_TEXT],
    ["adapter-changed", null, ADAPTER_CHANGED_TEXT],
  ])("%s sets its information and starts a refresh, keeping the error", async (event, payload, text) => {
    host.answer("connect", { error: "خطا" });
    const { onRefresh } = renderMain();
    fireEvent.click(power());
    await settle();
    expect(host.emit(event, payload)).toBe(1);
    await settle();
    expect(banners()).toEqual([text, "خطا"]);
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it("stops listening when it goes away", async () => {
    renderMain();
    await settle();
    expect(host.listenerCount("ip-changed")).toBe(1);
    cleanup();
    await settle();
    expect(host.listenerCount("ip-changed")).toBe(0);
    expect(host.listenerCount("adapter-changed")).toBe(0);
  });
});

describe("the registered address", () => {
  it.each([
    ["nothing stored", null, "185.55.225.25"],
    ["shown", "shown", "185.55.225.25"],
    ["another text", "yes", "185.55.225.25"],
    ["hidden", "hidden", "••••••••"],
  ])("with %s under the key", (_case, stored, shown) => {
    if (stored !== null) localStorage.setItem(IP_VISIBLE_KEY, stored);
    renderMain();
    expect(address()).toBe(shown);
  });

  it.each([
    ["no status", null, true, "—"],
    ["no registered address", sampleStatus({ allowed_ips: [] }), true, "—"],
    ["no status, masked", null, false, "••••••••"],
  ] as const)("with %s", (_case, status, visible, shown) => {
    if (!visible) localStorage.setItem(IP_VISIBLE_KEY, "hidden");
    renderMain({ status });
    expect(address()).toBe(shown);
  });

  it("the eye button flips the address and stores the choice on every press", () => {
    renderMain();
    fireEvent.click(screen.getByRole("button", { name: "پنهان کردن IP" }));
    expect(address()).toBe("••••••••");
    expect(localStorage.getItem(IP_VISIBLE_KEY)).toBe("hidden");
    fireEvent.click(screen.getByRole("button", { name: "نمایش IP" }));
    expect(address()).toBe("185.55.225.25");
    expect(localStorage.getItem(IP_VISIBLE_KEY)).toBe("shown");
  });

  it("has the badge only while the address matches", () => {
    renderMain({ status: null });
    expect(screen.queryByText("خودکار")).toBeNull();
    cleanup();
    renderMain({ status: sampleStatus({ ip_state: "unregistered" }) });
    expect(screen.queryByText("خودکار")).toBeNull();
    cleanup();
    renderMain();
    expect(screen.getByText("خودکار")).toBeTruthy();
  });

  it("shows the application icon as its logo", () => {
    renderMain();
    expect(screen.getByRole("img", { name: "لوگوی Veldrix" }).getAttribute("src")).toMatch(/veldrix\.png$/);
  });
});
