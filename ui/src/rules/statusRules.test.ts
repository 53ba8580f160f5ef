import { describe, expect, it } from "vitest";
import type { IpState, StatusResponse, Subscription } from "../bridge/records";
import { canConnect, needsRecovery, remainingText, statusWarning } from "./statusRules";

const activeSubscription: Subscription = {
  plan_name: "ماهانه",
  expires_at: "2027-01-01T00:00:00Z",
  is_active: true,
  remaining_display: "۱۲ روز",
};

function status(ipState: IpState, changes: Partial<StatusResponse> = {}): StatusResponse {
  return {
    client_ip: "203.0.113.7",
    client_country: { code: "IR", name: "Iran", is_iran: true },
    ip_state: ipState,
    subscription: activeSubscription,
    allowed_ips: [{ id: 1, ip_address: "203.0.113.7" }],
    dns_servers: { primary: "198.51.100.1", secondary: "198.51.100.2" },
    ...changes,
  };
}

const CHANGED_WARNING = "IP شما تغییر کرده است. برای ادامه، دوباره روی «وصل شوم» بزنید.";
const IPV6_WARNING =
  "IP فعلی شما IPv6 است و سرویس DNS فقط IPv4 را پشتیبانی می‌کند. از شبکه‌ای با IPv4 استفاده کنید.";
const NO_SUBSCRIPTION_WARNING = "اشتراک DNS فعالی ندارید. برای خرید یا تمدید به سایت مراجعه کنید.";

describe("needsRecovery and statusWarning by ip_state", () => {
  it.each([
    ["match", false, null],
    ["changed", true, CHANGED_WARNING],
    ["unregistered", true, null],
    ["ipv6", false, IPV6_WARNING],
    ["no_subscription", false, NO_SUBSCRIPTION_WARNING],
  ] as const)("%s", (ipState, recovery, warning) => {
    expect(needsRecovery(status(ipState))).toBe(recovery);
    expect(statusWarning(status(ipState))).toBe(warning);
  });

  it("know nothing without a status", () => {
    expect(needsRecovery(null)).toBe(false);
    expect(statusWarning(null)).toBeNull();
  });
});

describe("canConnect", () => {
  it.each([
    ["no status", null, false],
    ["match with an active subscription", status("match"), true],
    ["changed with an active subscription", status("changed"), true],
    ["unregistered", status("unregistered"), true],
    ["no_subscription that still has an active record", status("no_subscription"), true],
    ["an inactive subscription", status("match", { subscription: { ...activeSubscription, is_active: false } }), false],
    ["no subscription", status("match", { subscription: null }), false],
    ["ipv6", status("ipv6"), false],
    ["no primary server", status("match", { dns_servers: { primary: null, secondary: "198.51.100.2" } }), false],
    ["the empty primary server", status("match", { dns_servers: { primary: "", secondary: null } }), true],
  ])("%s", (_case, given, expected) => {
    expect(canConnect(given)).toBe(expected);
  });
});

describe("remainingText", () => {
  it.each([
    ["no status", null, "—"],
    ["no subscription", status("match", { subscription: null }), "—"],
    ["the service's text", status("match"), "۱۲ روز"],
    ["an empty display text", status("match", { subscription: { ...activeSubscription, remaining_display: "" } }), ""],
    ["an inactive subscription", status("match", { subscription: { ...activeSubscription, is_active: false } }), "۱۲ روز"],
  ])("%s", (_case, given, expected) => {
    expect(remainingText(given)).toBe(expected);
  });
});
