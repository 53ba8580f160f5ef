import { useCallback, useEffect, useRef, useState } from "react";
import { SESSION_EXPIRED, backend } from "./bridge/backend";
import { errorText } from "./bridge/errorText";
import type { RecoveryNotice, Release, SessionUser, StatusResponse } from "./bridge/records";
import { AppHeader } from "./components/AppHeader";
import { AppShell } from "./components/AppShell";
import { ContextMenu } from "./components/ContextMenu";
import { RecoveryDialog } from "./dialogs/RecoveryDialog";
import { UpdateDialog, type UpdatePhase } from "./dialogs/UpdateDialog";
import { useBackendEvent } from "./hooks/useBackendEvent";
import { needsRecovery } from "./rules/statusRules";
import { LoginScreen } from "./screens/LoginScreen";
import { MainScreen } from "./screens/MainScreen";
import { SettingsScreen } from "./screens/SettingsScreen";
import { SplashScreen } from "./screens/SplashScreen";

export type Screen = "splash" | "login" | "main" | "settings";

/** Of several watchdog starts within this time only the first runs. */
export const WATCHDOG_THROTTLE_MS = 15_000;
export const WATCHDOG_INTERVAL_MS = 60_000;

const ignore = () => undefined;

/**
 * The page's root and the only holder of its shared state: which screen shows, the signed-in user,
 * the service's last status, the update and recovery dialogs, and the connection watchdog.
 */
export function App() {
  const [screen, setScreen] = useState<Screen>("splash");
  const [user, setUser] = useState<SessionUser | null>(null);
  const [status, setStatus] = useState<StatusResponse | null>(null);
  const [release, setRelease] = useState<Release | null>(null);
  const [startupError, setStartupError] = useState<string | null>(null);
  const [loginError, setLoginError] = useState<string | null>(null);
  const [dnsApplied, setDnsApplied] = useState(false);
  const [updateOpen, setUpdateOpen] = useState(false);
  const [updatePhase, setUpdatePhase] = useState<UpdatePhase>("available");
  const [updateProgress, setUpdateProgress] = useState(0);
  const [updateError, setUpdateError] = useState<string | null>(null);
  const [recoveryOpen, setRecoveryOpen] = useState(false);
  const [recoveryNotice, setRecoveryNotice] = useState<string | null>(null);
  /** When the watchdog last passed its throttle, on the page's monotonic clock; null before its first run. */
  const lastCheckAt = useRef<number | null>(null);
  const booted = useRef(false);
  const installing = useRef(false);

  /** Back to the sign-in screen, on this page only. */
  const signOut = useCallback(() => {
    setUser(null);
    setStatus(null);
    setRecoveryNotice(null);
    setScreen("login");
  }, []);

  /** Reloads whether the service's DNS is applied, then the status; the marker signs out. */
  const refresh = useCallback(async () => {
    try {
      setDnsApplied((await backend.appState()).connected);
      setStatus(await backend.status());
    } catch (failure) {
      if (errorText(failure) === SESSION_EXPIRED) signOut();
      else throw failure;
    }
  }, [signOut]);

  /** The connection watchdog: opens the recovery dialog when the applied DNS cuts the user off. */
  const backgroundCheck = useCallback(async () => {
    // A clock that never goes back: a wall clock set back would throttle every run until it caught up.
    const now = performance.now();
    if (lastCheckAt.current !== null && now - lastCheckAt.current < WATCHDOG_THROTTLE_MS) return;
    lastCheckAt.current = now;
    try {
      if (!(await backend.appState()).connected) return;
      const healthy = await backend.health();
      if (!(await backend.appState()).connected) return;
      if (!healthy) {
        setRecoveryOpen(true);
        return;
      }
      const latest = await backend.status();
      setStatus(latest);
      if (needsRecovery(latest)) setRecoveryOpen(true);
    } catch (failure) {
      // Anything but the marker waits for the next trigger.
      if (errorText(failure) === SESSION_EXPIRED) signOut();
    }
  }, [signOut]);

  const openUpdate = useCallback(() => {
    setUpdatePhase("available");
    setUpdateError(null);
    setUpdateOpen(true);
  }, []);

  /**
   * Every release a check answers opens the dialog again, even one the user closed before. A check
   * that answers while an installation downloads changes nothing: the dialog stays as it is.
   */
  const applyRelease = useCallback(
    (found: Release | null) => {
      if (installing.current) return;
      setRelease(found);
      if (found !== null) openUpdate();
    },
    [openUpdate],
  );

  const startUpdateCheck = useCallback(() => {
    backend.checkUpdate().then(applyRelease, () => applyRelease(null));
  }, [applyRelease]);

  const checkForUpdate = useCallback(async () => {
    const found = await backend.checkUpdate();
    applyRelease(found);
    return found;
  }, [applyRelease]);

  const startInstall = useCallback(async () => {
    installing.current = true;
    setUpdatePhase("downloading");
    setUpdateProgress(0);
    setUpdateError(null);
    try {
      // On success the program exits to run the installer; this never returns.
      await backend.installUpdate();
    } catch (failure) {
      installing.current = false;
      const text = errorText(failure);
      if (text === SESSION_EXPIRED) {
        // The marker is for the page, never for the user: back to the sign-in screen.
        setUpdateOpen(false);
        setUpdatePhase("available");
        signOut();
        return;
      }
      setUpdatePhase("error");
      setUpdateError(text);
    }
  }, [signOut]);

  const boot = useCallback(async () => {
    setScreen("splash");
    setStartupError(null);
    try {
      const stored = await backend.session();
      setUser(stored);
      if (stored === null) {
        setScreen("login");
      } else {
        await refresh().catch(ignore);
        setScreen("main");
        void backgroundCheck();
        startUpdateCheck();
      }
    } catch (failure) {
      setStartupError(errorText(failure));
    }
    const notice = await backend.takeRecoveryNotice().catch(() => null);
    if (notice !== null) setRecoveryNotice(notice.message);
  }, [refresh, backgroundCheck, startUpdateCheck]);

  const completeSignIn = useCallback(
    async (signedIn: SessionUser) => {
      setLoginError(null);
      setUser(signedIn);
      setScreen("main");
      await refresh().catch(ignore);
      void backgroundCheck();
      startUpdateCheck();
    },
    [refresh, backgroundCheck, startUpdateCheck],
  );

  const logoutUser = useCallback(async () => {
    await backend.logout();
    signOut();
  }, [signOut]);

  useEffect(() => {
    // Once for the page's lifetime, also under strict mode's second run of effects.
    if (booted.current) return;
    booted.current = true;
    void boot();
  }, [boot]);

  useBackendEvent("auth-success", (payload) => void completeSignIn(payload as SessionUser));
  useBackendEvent("auth-error", (payload) => {
    setLoginError(errorText(payload));
    setUser(null);
    setScreen("login");
  });
  useBackendEvent("connection-recovered", (payload) => {
    setRecoveryNotice((payload as RecoveryNotice).message);
    refresh().catch(ignore);
  });
  useBackendEvent("update-progress", (payload) => setUpdateProgress(payload as number));
  useBackendEvent("session-expired", signOut, user);
  useBackendEvent("window-focused", () => void backgroundCheck(), user);

  useEffect(() => {
    if (!user) return;
    const timer = setInterval(() => void backgroundCheck(), WATCHDOG_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [user, backgroundCheck]);

  const closeUpdate = useCallback(() => setUpdateOpen(false), []);
  const closeRecovery = useCallback(() => {
    setRecoveryOpen(false);
    refresh().catch(ignore);
  }, [refresh]);
  const dismissRecoveryNotice = useCallback(() => setRecoveryNotice(null), []);
  const clearLoginError = useCallback(() => setLoginError(null), []);
  const showMain = useCallback(() => setScreen("main"), []);
  const showSettings = useCallback(() => setScreen("settings"), []);

  if (screen === "splash") {
    return (
      <AppShell>
        <SplashScreen error={startupError} onRetry={() => void boot()} />
        <ContextMenu />
      </AppShell>
    );
  }

  if (screen === "login" || user === null) {
    return (
      <AppShell>
        <LoginScreen error={loginError} onStart={clearLoginError} />
        <ContextMenu />
      </AppShell>
    );
  }

  // One dialog at a time. The recovery dialog goes first: it mends the connection that the download
  // needs, and a mandatory update, which cannot be dismissed, would otherwise keep it out of reach for
  // good. The update dialog waits, its state kept, and shows once the recovery dialog is closed.
  const updateShown = updateOpen && release !== null && !recoveryOpen;
  // Behind an open dialog nothing is reachable, by pointer or by keyboard.
  const covered = updateShown || recoveryOpen;
  return (
    <AppShell>
      <AppHeader
        updateVersion={release?.version ?? null}
        onUpdate={openUpdate}
        onSettings={screen === "settings" ? null : showSettings}
        inert={covered}
      />
      <main inert={covered} className="flex-1 overflow-y-auto px-5 py-5 [scrollbar-gutter:stable]">
        {screen === "main" ? (
          <MainScreen
            status={status}
            dnsApplied={dnsApplied}
            mandatoryUpdate={release?.mandatory ?? false}
            onRefresh={refresh}
            recoveryNotice={recoveryNotice}
            onDismissRecovery={dismissRecoveryNotice}
          />
        ) : (
          <SettingsScreen
            user={user}
            status={status}
            release={release}
            onBack={showMain}
            onLogout={logoutUser}
            onUpdate={openUpdate}
            onCheckUpdate={checkForUpdate}
          />
        )}
      </main>
      {updateShown && (
        <UpdateDialog
          release={release}
          phase={updatePhase}
          progress={updateProgress}
          error={updateError}
          onUpdate={() => void startInstall()}
          onClose={closeUpdate}
        />
      )}
      <ContextMenu />
      <RecoveryDialog open={recoveryOpen} onClose={closeRecovery} onRecovered={refresh} />
    </AppShell>
  );
}
