import { Download, X } from "lucide-react";
import { useEffect, useRef } from "react";
import type { Release } from "../bridge/records";
import { useEscape } from "../hooks/useEscape";

export type UpdatePhase = "available" | "downloading" | "error";

const MAIN_LABELS: Record<UpdatePhase, string> = {
  available: "به‌روزرسانی",
  downloading: "در حال دانلود…",
  error: "تلاش دوباره",
};

export interface UpdateDialogProps {
  release: Release;
  phase: UpdatePhase;
  /** 0 to 100. */
  progress: number;
  error: string | null;
  onUpdate: () => void;
  onClose: () => void;
}

/** Offers a newer release; a mandatory one, or a download under way, cannot be dismissed. */
export function UpdateDialog({ release, phase, progress, error, onUpdate, onClose }: UpdateDialogProps) {
  const closable = !release.mandatory && phase !== "downloading";
  const mainButton = useRef<HTMLButtonElement>(null);

  useEscape(closable, onClose);
  // Once, when the dialog is first shown: a later phase change leaves the focus where it is.
  useEffect(() => {
    mainButton.current?.focus();
  }, []);

  return (
    <div
      role="presentation"
      className="absolute inset-0 z-50 flex items-center justify-center bg-black/70 p-6 backdrop-blur-sm"
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="update-title"
        className="surface w-full max-w-[320px] space-y-3 p-5"
      >
        <div className="flex items-start justify-between gap-3">
          <div>
            <h2 id="update-title" className="text-[13px] font-semibold text-text">
              نسخه {release.version} آماده است
            </h2>
            <p className="mt-1 text-[10px] leading-5 text-muted/70">
              {release.mandatory
                ? "این به‌روزرسانی اجباری است و تا نصب آن امکان استفاده از برنامه نیست."
                : "برای دریافت نسخه جدید، به‌روزرسانی را شروع کنید."}
            </p>
          </div>
          {closable && (
            <button
              type="button"
              aria-label="بستن"
              className="rounded-lg border border-white/10 p-1 text-muted/70 transition hover:border-white/20 hover:text-text"
              onClick={() => onClose()}
            >
              <X className="h-3.5 w-3.5" aria-hidden="true" />
            </button>
          )}
        </div>

        {release.changelog ? (
          <p className="max-h-28 overflow-y-auto whitespace-pre-line text-[11px] leading-6 text-text/70">
            {release.changelog}
          </p>
        ) : null}

        {phase === "downloading" && (
          <div className="space-y-1.5">
            <div
              role="progressbar"
              aria-label="پیشرفت دانلود"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={progress}
              className="h-1.5 w-full overflow-hidden rounded-full bg-white/10"
            >
              <div
                className="h-full rounded-full bg-gradient-to-l from-emerald-400 to-teal-400 transition-all duration-200"
                style={{ width: `${progress}%` }}
              />
            </div>
            <p dir="ltr" className="text-[10px] tabular-nums text-muted/70">
              {progress}%
            </p>
          </div>
        )}

        {error ? (
          <p className="rounded-xl border border-rose-400/30 bg-rose-500/10 px-3 py-2 text-[11px] text-rose-200">{error}</p>
        ) : null}

        <div className="flex gap-2 pt-1">
          <button
            ref={mainButton}
            type="button"
            disabled={phase === "downloading"}
            className="flex flex-1 items-center justify-center gap-2 rounded-xl bg-gradient-to-l from-emerald-500 to-teal-500 px-3 py-2.5 text-[11px] font-bold text-[#04120c] transition hover:from-emerald-400 hover:to-teal-400 disabled:opacity-60"
            onClick={() => onUpdate()}
          >
            {MAIN_LABELS[phase]}
            <Download className="h-3.5 w-3.5" aria-hidden="true" />
          </button>
          {closable && (
            <button
              type="button"
              className="rounded-xl border border-white/10 px-3 py-2.5 text-[11px] text-muted transition hover:border-white/20 hover:text-text"
              onClick={() => onClose()}
            >
              بعداً
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
