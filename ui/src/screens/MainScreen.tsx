import { motion } from "framer-motion";
import { CircleCheck, Eye, EyeOff, LoaderCircle, Power, Sparkles } from "lucide-react";
import { useState } from "react";
import logoUrl from "../../../icons/veldrix.png";
import { backend } from "../bridge/backend";
import { errorText } from "../bridge/errorText";
import type { StatusResponse } from "../bridge/records";
import { Banner } from "../components/Banner";
import { useBackendEvent } from "../hooks/useBackendEvent";
import { canConnect, statusWarning } from "../rules/statusRules";
import { IP_MASK, ipAddressesVisible, storeIpVisible } from "./ipVisibility";
import { FADE, RISE } from "./motion";

export const IP_CHANGED_TEXT = "IP شما تغییر کرده است. برای ادامه دوباره وصل شوید.";
export const ADAPTER_CHANGED_TEXT = "شبکه شما تغییر کرده است. برای اعمال DNS دوباره وصل شوید.";

const GLOW_OFF = "0 0 0 rgba(16,185,129,0)";
const GLOW_ON = "0 0 32px rgba(16,185,129,0.32)";

export interface MainScreenProps {
  status: StatusResponse | null;
  dnsApplied: boolean;
  mandatoryUpdate: boolean;
  onRefresh: () => Promise<void>;
  recoveryNotice: string | null;
  onDismissRecovery: () => void;
}

/** The power button, the connection state and the registered address. */
export function MainScreen({
  status,
  dnsApplied,
  mandatoryUpdate,
  onRefresh,
  recoveryNotice,
  onDismissRecovery,
}: MainScreenProps) {
  const [busy, setBusy] = useState(false);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const [infoMessage, setInfoMessage] = useState<string | null>(null);
  const [ipVisible, setIpVisible] = useState(ipAddressesVisible);

  const connected = dnsApplied;
  const warning = statusWarning(status);
  const registeredAddress = status?.allowed_ips[0]?.ip_address;
  const powerDisabled = busy || (!connected && (!canConnect(status) || mandatoryUpdate));

  useBackendEvent("ip-changed", () => {
    setInfoMessage(IP_CHANGED_TEXT);
    onRefresh().catch(() => undefined);
  });
  useBackendEvent("adapter-changed", () => {
    setInfoMessage(ADAPTER_CHANGED_TEXT);
    onRefresh().catch(() => undefined);
  });

  async function runAction(action: () => Promise<void>) {
    onDismissRecovery();
    setErrorMessage(null);
    setInfoMessage(null);
    setBusy(true);
    try {
      await action();
      await onRefresh();
    } catch (failure) {
      setErrorMessage(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  const handleConnect = () =>
    runAction(async () => {
      const result = await backend.connect(null, []);
      if (result.replaced_ips.length > 0) {
        setInfoMessage(`IP قبلی (${result.replaced_ips.join("، ")}) جایگزین شد.`);
      }
    });

  const handleDisconnect = () =>
    runAction(async () => {
      await backend.disconnect();
    });

  function toggleIpVisible() {
    const visible = !ipVisible;
    setIpVisible(visible);
    storeIpVisible(visible);
  }

  const hasMessages = warning !== null || recoveryNotice !== null || infoMessage !== null || errorMessage !== null;

  return (
    <motion.div
      initial={{ opacity: 0, y: 6 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ opacity: FADE, y: RISE }}
      className="mx-auto flex min-h-full w-full max-w-[340px] flex-col items-center justify-center"
    >
      <motion.div
        animate={{ boxShadow: [GLOW_OFF, GLOW_ON, GLOW_OFF] }}
        transition={{ duration: 3.2, ease: "easeInOut", repeat: Infinity }}
        className="relative h-24 w-24 rounded-[26px] border border-emerald-400/25 bg-black p-1.5"
      >
        <img src={logoUrl} alt="لوگوی Veldrix" className="h-full w-full rounded-[20px] object-cover" />
      </motion.div>

      <div
        className={`mt-4 flex items-center gap-2 rounded-full border px-3 py-1 text-[11px] font-bold ${
          connected
            ? "border-emerald-400/30 bg-emerald-400/10 text-emerald-300"
            : "border-rose-400/30 bg-rose-500/10 text-rose-300"
        }`}
      >
        <span className="relative flex h-2 w-2">
          {connected && (
            <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-emerald-400 opacity-75" />
          )}
          <span className={`relative inline-flex h-2 w-2 rounded-full ${connected ? "bg-emerald-400" : "bg-rose-400"}`} />
        </span>
        {connected ? "متصل" : "قطع"}
      </div>

      {hasMessages && (
        <div className="mt-5 w-full space-y-2">
          {warning !== null && <Banner tone="warning" message={warning} />}
          {recoveryNotice !== null && <Banner tone="info" message={recoveryNotice} onClose={onDismissRecovery} />}
          {infoMessage !== null && <Banner tone="info" message={infoMessage} />}
          {errorMessage !== null && <Banner tone="error" message={errorMessage} />}
        </div>
      )}

      <div className="mt-6 w-full rounded-3xl border border-white/10 bg-white/[0.03] p-4 shadow-[inset_0_1px_0_rgba(255,255,255,0.06)]">
        <div className="flex items-center justify-between">
          <span className="text-[10px] text-muted/70">آی‌پی ثبت‌شده</span>
          {status?.ip_state === "match" && (
            <span className="flex items-center gap-1 text-[10px] font-bold text-emerald-400">
              <CircleCheck className="h-3 w-3" aria-hidden="true" />
              خودکار
            </span>
          )}
        </div>
        <div className="mt-1.5 flex items-center justify-between gap-2">
          <span dir="ltr" className="truncate text-xl font-black tracking-wider tabular-nums text-text">
            {ipVisible ? (registeredAddress ?? "—") : IP_MASK}
          </span>
          <button
            type="button"
            aria-label={ipVisible ? "پنهان کردن IP" : "نمایش IP"}
            className="rounded-lg border border-white/10 p-1.5 text-muted/70 transition hover:border-emerald-400/30 hover:text-emerald-300"
            onClick={toggleIpVisible}
          >
            {ipVisible ? (
              <EyeOff className="h-3.5 w-3.5" aria-hidden="true" />
            ) : (
              <Eye className="h-3.5 w-3.5" aria-hidden="true" />
            )}
          </button>
        </div>
      </div>

      <button
        type="button"
        aria-label={connected ? "قطع اتصال" : "وصل شدن"}
        disabled={powerDisabled}
        className={`mt-4 flex w-full items-center justify-center gap-2 rounded-2xl py-4 text-[14px] font-black text-white transition-all duration-200 disabled:opacity-40 ${
          connected
            ? "bg-gradient-to-l from-rose-500 to-rose-600 shadow-[0_18px_40px_-22px_rgba(244,63,94,0.9)] hover:from-rose-400 hover:to-rose-500"
            : "bg-gradient-to-l from-green-500 to-emerald-600 shadow-[0_18px_40px_-22px_rgba(16,185,129,0.9)] hover:from-green-400 hover:to-emerald-500"
        }`}
        onClick={() => void (connected ? handleDisconnect() : handleConnect())}
      >
        {busy ? (
          <>
            <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden="true" />
            در حال اعمال…
          </>
        ) : (
          <>
            <Power className="h-4 w-4" strokeWidth={2.6} aria-hidden="true" />
            {connected ? "قطع اتصال" : "اتصال"}
          </>
        )}
      </button>

      <p className={`mt-2.5 text-[11px] tabular-nums ${connected ? "text-emerald-300/90" : "text-rose-200/80"}`}>
        {busy ? "لطفاً صبر کنید" : connected ? "متصل — برای قطع کلیک کنید" : "قطع — برای اتصال کلیک کنید"}
      </p>

      <p className="mt-5 flex items-center gap-1.5 text-[10px] text-muted/50">
        <Sparkles className="h-3 w-3 text-emerald-500" aria-hidden="true" />
        تشخیص تغییر آی‌پی فعال است
      </p>
    </motion.div>
  );
}
