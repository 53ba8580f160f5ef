import type { StatusResponse } from "../bridge/records";

// Display decisions derived from the service's last status; null means nothing is known yet.

/** The connection watchdog opens the recovery dialog when this holds. */
export function needsRecovery(status: StatusResponse | null): boolean {
  return status !== null && (status.ip_state === "changed" || status.ip_state === "unregistered");
}

/** Whether the power button may connect. Any primary server text counts, the empty one too. */
export function canConnect(status: StatusResponse | null): boolean {
  if (!status) return false;
  if (!status.subscription || status.subscription.is_active !== true) return false;
  if (status.ip_state === "ipv6") return false;
  return status.dns_servers.primary != null;
}

const WARNINGS: Partial<Record<StatusResponse["ip_state"], string>> = {
  changed: "IP شما تغییر کرده است. برای ادامه، دوباره روی «وصل شوم» بزنید.",
  ipv6: "IP فعلی شما IPv6 است و سرویس DNS فقط IPv4 را پشتیبانی می‌کند. از شبکه‌ای با IPv4 استفاده کنید.",
  no_subscription: "اشتراک DNS فعالی ندارید. برای خرید یا تمدید به سایت مراجعه کنید.",
};

/** The main screen's warning banner text, or null for none. */
export function statusWarning(status: StatusResponse | null): string | null {
  if (!status) return null;
  return WARNINGS[status.ip_state] ?? null;
}

/** The subscription's remaining time exactly as the service wrote it; an em dash without one. */
export function remainingText(status: StatusResponse | null): string {
  return status?.subscription ? status.subscription.remaining_display : "—";
}
