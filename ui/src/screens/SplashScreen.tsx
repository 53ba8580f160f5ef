import { motion } from "framer-motion";
import { LoaderCircle, ShieldAlert, TriangleAlert } from "lucide-react";

export const SPLASH_STEPS = ["اتصال امن", "بررسی نشست", "آماده‌سازی DNS"];

export interface SplashScreenProps {
  /** Why the last start-up attempt failed; null while one runs. */
  error: string | null;
  onRetry: () => void;
}

/** Shown while the page starts up; a failed start-up shows its text with a retry. */
export function SplashScreen({ error, onRetry }: SplashScreenProps) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-6 px-8">
      <div className="relative flex h-32 w-32 items-center justify-center">
        <div className="absolute inset-0 rounded-full border border-emerald-400/10" />
        <div className="absolute inset-3 rounded-full border border-emerald-400/15" />
        <div className="absolute inset-4 animate-ripple rounded-full border border-emerald-400/30" />
        <div
          className="absolute inset-4 animate-ripple rounded-full border border-teal-400/25"
          style={{ animationDelay: "1.5s" }}
        />
        <motion.div
          initial={{ scale: 0.8, opacity: 0 }}
          animate={{ scale: 1, opacity: 1 }}
          transition={{ duration: 0.5, ease: "easeOut" }}
          className="relative flex h-24 w-24 items-center justify-center rounded-3xl border border-emerald-400/25 bg-gradient-to-b from-white/[0.09] to-white/[0.01] shadow-[inset_0_1px_0_rgba(255,255,255,0.08),0_0_50px_rgba(52,211,153,0.22)]"
        >
          <div className="pointer-events-none absolute -inset-3 rounded-3xl bg-emerald-400/[0.07] blur-2xl" />
          <ShieldAlert className="relative h-11 w-11 text-emerald-300" aria-hidden="true" />
        </motion.div>
      </div>

      <div className="text-center">
        <h1 className="bg-gradient-to-l from-emerald-200 via-emerald-300 to-teal-300 bg-clip-text text-lg font-bold tracking-wide text-transparent">
          Veldrix
        </h1>
        <p className="mt-2 text-[11px] text-muted">در حال بررسی اتصال و نشست…</p>
      </div>

      {error === null ? (
        <>
          <div className="flex items-center gap-2 text-[10px]">
            {SPLASH_STEPS.map((label, index) => (
              <div key={label} className="flex items-center gap-2">
                {index > 0 && <span className="h-px w-4 bg-white/10" />}
                <span
                  className={
                    index === 0
                      ? "flex items-center gap-1.5 text-emerald-300"
                      : "flex items-center gap-1.5 text-muted/50"
                  }
                >
                  <span
                    className={
                      index === 0 ? "h-1 w-1 rounded-full animate-pulse bg-emerald-400" : "h-1 w-1 rounded-full bg-muted/40"
                    }
                  />
                  {label}
                </span>
              </div>
            ))}
          </div>
          <LoaderCircle className="h-5 w-5 animate-spin text-emerald-400/80" aria-hidden="true" />
        </>
      ) : (
        <div className="w-full rounded-2xl border border-amber-400/25 bg-amber-400/[0.07] p-4 text-center">
          <span className="icon-chip mx-auto mb-2 h-6 w-6 border-amber-400/25 bg-amber-400/10 text-amber-300">
            <TriangleAlert className="h-3.5 w-3.5" aria-hidden="true" />
          </span>
          <p className="break-words text-[11px] leading-6 text-amber-100">{error}</p>
          <button
            type="button"
            className="mt-3 rounded-xl bg-gradient-to-l from-amber-300 to-amber-400 px-4 py-2 text-[11px] font-bold text-[#1a1204] transition hover:from-amber-200 hover:to-amber-300"
            onClick={() => onRetry()}
          >
            تلاش دوباره
          </button>
        </div>
      )}
    </div>
  );
}
