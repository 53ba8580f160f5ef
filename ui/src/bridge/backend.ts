import { invoke } from "./index";
import type { AppStateView, ConnectResult, RecoveryNotice, Release, SessionUser, StatusResponse } from "./records";

/** The marker with which a command reports that the service rejected the stored sign-in. */
export const SESSION_EXPIRED = "SESSION_EXPIRED";

/**
 * The page's one road to the backend's commands: each method is one call, passed through unchanged
 * (no retry, no time-out, no caching, no conversion).
 */
export const backend = {
  session: () => invoke("session") as Promise<SessionUser | null>,
  beginBrowserLogin: () => invoke("begin_browser_login") as Promise<null>,
  cancelBrowserLogin: () => invoke("cancel_browser_login") as Promise<null>,
  logout: () => invoke("logout") as Promise<null>,
  status: () => invoke("status") as Promise<StatusResponse>,
  health: () => invoke("health") as Promise<boolean>,
  registerIp: (ip: string | null, previousIps: string[] = []) =>
    invoke("register_ip", { ip, previousIps }) as Promise<ConnectResult>,
  appState: () => invoke("app_state") as Promise<AppStateView>,
  connect: (ip: string | null, previousIps: string[] = []) =>
    invoke("connect", { ip, previousIps }) as Promise<ConnectResult>,
  disconnect: () => invoke("disconnect") as Promise<null>,
  checkUpdate: () => invoke("check_update") as Promise<Release | null>,
  /** Never settles on success: the program exits to run the installer. */
  installUpdate: () => invoke("install_update") as Promise<never>,
  takeRecoveryNotice: () => invoke("take_recovery_notice") as Promise<RecoveryNotice | null>,
};
