import type { AppStateView, Release, SessionUser, StatusResponse } from "../bridge/records";
import type { Answer } from "./fakeHost";

// Records as the backend sends them, for tests of the page.

export const USER: SessionUser = { id: 7, email: "sara.ahmadi@example.com", full_name: "سارا احمدی" };

export function sampleStatus(overrides: Partial<StatusResponse> = {}): StatusResponse {
  return {
    client_ip: "185.55.225.25",
    client_country: { code: "IR", name: "ایران", is_iran: true },
    ip_state: "match",
    subscription: {
      plan_name: "پلن سه‌ماهه",
      expires_at: "2099-03-01T00:00:00Z",
      is_active: true,
      remaining_display: "۸۴ روز",
    },
    allowed_ips: [
      { id: 11, ip_address: "185.55.225.25" },
      { id: 12, ip_address: "5.160.40.8" },
    ],
    dns_servers: { primary: "10.202.10.10", secondary: "10.202.10.11" },
    ...overrides,
  };
}

export function appState(connected: boolean): AppStateView {
  return connected
    ? { connected, applied_adapter: "Wi-Fi", servers: ["10.202.10.10", "10.202.10.11"] }
    : { connected, applied_adapter: null, servers: [] };
}

export function sampleRelease(overrides: Partial<Release> = {}): Release {
  return {
    version: "1.1.0",
    url: "https://downloads.veldrix.example/Veldrix-1.1.0.exe",
    sha256: "9f2c4c1b1f3a6d0e8b7a5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f",
    changelog: "پشتیبانی از شبکه‌های جدید\nرفع خطای اتصال پس از تغییر آی‌پی",
    mandatory: false,
    published_at: "2026-12-01T10:00:00Z",
    ...overrides,
  };
}

/** The fake host's answers for a signed-in user on a working, disconnected connection. */
export function signedInAnswers(overrides: Record<string, Answer> = {}): Record<string, Answer> {
  return {
    session: { value: USER },
    app_state: { value: appState(false) },
    status: { value: sampleStatus() },
    health: { value: true },
    check_update: { value: null },
    take_recovery_notice: { value: null },
    logout: { value: null },
    "plugin:autostart|is_enabled": { value: false },
    "plugin:opener|open_url": { value: null },
    "plugin:window|hide": { value: null },
    "plugin:window|minimize": { value: null },
    ...overrides,
  };
}
