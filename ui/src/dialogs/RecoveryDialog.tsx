import { CircleCheckBig, LoaderCircle, ShieldOff, TriangleAlert } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { backend } from "../bridge/backend";
import { errorText } from "../bridge/errorText";
import { useEscape } from "../hooks/useEscape";

export type RecoveryPhase = "offer" | "removing" | "checking" | "offline" | "registering" | "done" | "error";

/** Probes after the first one, and the wait before each. */
export const FURTHER_PROBES = 2;
export const PROBE_INTERVAL_MS = 1_500;

const BUSY_TEXTS: Partial<Record<RecoveryPhase, string>> = {
  removing: "در حال برداشتن DNS…",
  checking: "در حال بررسی اینترنت…",
  registering: "اینترنت وصل شد؛ در حال ثبت IP جدید…",
};

export interface RecoveryDialogProps {
  open: boolean;
  onClose: () => void;
  /** Awaited after a new address was registered. */
  onRecovered: () => Promise<void>;
}

/** The dialog's plain button: close, not now, back to the offer. */
function QuietButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className="w-full rounded-xl border border-white/10 px-3 py-2 text-[11px] text-muted" onClick={onClick}>
      {children}
    </button>
  );
}

/** Resolves after `ms`; once the run has ended its timer is cleared and it never resolves. */
function wait(ms: number, run: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (run.aborted) return;
    const timer = setTimeout(() => {
      run.removeEventListener("abort", stop);
      resolve();
    }, ms);
    const stop = () => clearTimeout(timer);
    run.addEventListener("abort", stop, { once: true });
  });
}

/**
 * Leads out of a broken connection: removes the service's DNS, probes the internet, then registers
 * the current address. Every opening starts with the offer.
 */
export function RecoveryDialog({ open, onClose, onRecovered }: RecoveryDialogProps) {
  const [phase, setPhase] = useState<RecoveryPhase>("offer");
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const [registeredIp, setRegisteredIp] = useState<string | null>(null);
  // Each opening is one run, from its first command on. It ends when the dialog closes or leaves the
  // page (a sign-out shows the sign-in screen in its place): no command and no timer of it may
  // follow, nor touch the next run.
  const run = useRef<AbortController | null>(null);

  useEffect(() => {
    if (!open) {
      setPhase("offer");
      setErrorMessage(null);
      setRegisteredIp(null);
      return;
    }
    return () => {
      run.current?.abort();
      run.current = null;
    };
  }, [open]);

  function runSignal(): AbortSignal {
    run.current ??= new AbortController();
    return run.current.signal;
  }

  const busy = phase in BUSY_TEXTS;
  useEscape(open && !busy, onClose);

  async function check(signal: AbortSignal) {
    setPhase("checking");
    setErrorMessage(null);
    try {
      let healthy = await backend.health();
      for (let probe = 0; !healthy && probe < FURTHER_PROBES; probe++) {
        await wait(PROBE_INTERVAL_MS, signal);
        if (signal.aborted) return;
        healthy = await backend.health();
      }
      if (signal.aborted) return;
      if (!healthy) {
        setPhase("offline");
        return;
      }
      setPhase("registering");
      const result = await backend.registerIp(null, []);
      if (signal.aborted) return;
      setRegisteredIp(result.registered_ip);
      setPhase("done");
      await onRecovered();
    } catch (failure) {
      fail(signal, failure);
    }
  }

  async function removeAndCheck(signal: AbortSignal) {
    setErrorMessage(null);
    setPhase("removing");
    try {
      await backend.disconnect();
    } catch (failure) {
      fail(signal, failure);
      return;
    }
    if (!signal.aborted) await check(signal);
  }

  function fail(signal: AbortSignal, failure: unknown) {
    if (signal.aborted) return;
    setPhase("error");
    setErrorMessage(errorText(failure));
  }

  if (!open) return null;

  return (
    <div className="absolute inset-0 z-50 flex items-center justify-center bg-black/60 p-5 backdrop-blur-sm">
      <div role="dialog" aria-modal="true" aria-labelledby="recovery-title" className="surface w-full max-w-[340px] p-5">
        {phase === "done" ? (
          <div className="space-y-3 text-center">
            <CircleCheckBig className="mx-auto h-9 w-9 text-emerald-300" aria-hidden="true" />
            <h2 id="recovery-title" className="text-[13px] font-bold text-emerald-200">
              IP شما با موفقیت ثبت شد
            </h2>
            <p dir="ltr" className="text-[11px] leading-6 text-muted">
              {registeredIp}
            </p>
            <button
              type="button"
              className="w-full rounded-xl bg-gradient-to-l from-emerald-400 to-teal-400 px-3 py-2.5 text-[12px] font-bold text-[#04120c]"
              onClick={() => onClose()}
            >
              باشه
            </button>
          </div>
        ) : (
          <>
            <div className="flex items-start gap-2.5">
              <span className="icon-chip h-8 w-8 rounded-xl border-amber-400/35 bg-amber-400/15 text-amber-300">
                <TriangleAlert className="h-4 w-4" aria-hidden="true" />
              </span>
              <div>
                <h2 id="recovery-title" className="text-[13px] font-bold text-text">
                  اینترنت شما وصل نیست
                </h2>
                <p className="mt-1 text-[10px] leading-5 text-muted/80">
                  DNS سرویس روی ویندوز فعال است. اگر IP شما تغییر کرده باشد، همین می‌تواند اینترنت را قطع کند.
                </p>
              </div>
            </div>

            {busy ? (
              <div className="mt-4 flex items-center justify-center gap-2 rounded-xl border border-white/10 bg-white/[0.03] px-3 py-3 text-[11px] text-muted">
                <LoaderCircle className="h-4 w-4 animate-spin text-emerald-300" aria-hidden="true" />
                {BUSY_TEXTS[phase]}
              </div>
            ) : (
              <div className="mt-4 space-y-2">
                {phase === "offer" && (
                  <>
                    <button
                      type="button"
                      className="flex w-full items-center justify-center gap-2 rounded-xl bg-gradient-to-l from-emerald-400 to-teal-400 px-3 py-2.5 text-[12px] font-bold text-[#04120c]"
                      onClick={() => void removeAndCheck(runSignal())}
                    >
                      DNS را بردار و اینترنت را بررسی کن
                      <ShieldOff className="h-4 w-4" aria-hidden="true" />
                    </button>
                    <QuietButton onClick={() => onClose()}>فعلاً نه</QuietButton>
                  </>
                )}
                {phase === "offline" && (
                  <>
                    <p className="rounded-xl border border-amber-400/30 bg-amber-400/10 px-3 py-2 text-[10px] leading-5 text-amber-100">
                      اینترنت هنوز وصل نیست. اتصال مودم/شبکه را بررسی کنید و دوباره تلاش کنید.
                    </p>
                    <button
                      type="button"
                      className="w-full rounded-xl border border-emerald-400/30 bg-emerald-400/10 px-3 py-2 text-[11px] text-emerald-200"
                      onClick={() => void check(runSignal())}
                    >
                      تلاش دوباره
                    </button>
                    <QuietButton onClick={() => onClose()}>بستن</QuietButton>
                  </>
                )}
                {phase === "error" && (
                  <>
                    <p className="rounded-xl border border-rose-400/30 bg-rose-500/10 px-3 py-2 text-[10px] leading-5 text-rose-100">
                      {errorMessage}
                    </p>
                    <QuietButton onClick={() => setPhase("offer")}>تلاش دوباره</QuietButton>
                  </>
                )}
              </div>
            )}
          </>
        )}
      </div>
    </div>
  );
}
