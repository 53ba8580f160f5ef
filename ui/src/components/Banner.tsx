import { CircleX, Info, TriangleAlert, X, type LucideIcon } from "lucide-react";

export type BannerTone = "warning" | "info" | "error";

const TONES: Record<BannerTone, { box: string; chip: string; Icon: LucideIcon }> = {
  warning: {
    box: "border-amber-400/25 bg-amber-400/[0.07] text-amber-100",
    chip: "border-amber-400/25 bg-amber-400/10 text-amber-300",
    Icon: TriangleAlert,
  },
  info: {
    box: "border-emerald-400/25 bg-emerald-400/[0.07] text-emerald-100",
    chip: "border-emerald-400/25 bg-emerald-400/10 text-emerald-300",
    Icon: Info,
  },
  error: {
    box: "border-rose-400/25 bg-rose-500/[0.08] text-rose-100",
    chip: "border-rose-400/25 bg-rose-500/10 text-rose-300",
    Icon: CircleX,
  },
};

export interface BannerProps {
  message: string;
  tone?: BannerTone;
  onClose?: () => void;
}

/** The page's message row: a tone icon, the text and, when the caller wants it, a close button. */
export function Banner({ message, tone = "warning", onClose }: BannerProps) {
  const { box, chip, Icon } = TONES[tone];
  return (
    <div role="status" className={`flex items-start gap-2 rounded-2xl border px-3 py-2.5 text-[11px] leading-5 ${box}`}>
      <span className={`icon-chip mt-0.5 h-5 w-5 ${chip}`}>
        <Icon className="h-3 w-3" aria-hidden="true" />
      </span>
      <p className="break-words pt-0.5">{message}</p>
      {onClose && (
        <button
          type="button"
          aria-label="بستن"
          className="-me-1 ms-auto shrink-0 rounded-lg p-1 transition hover:bg-white/10"
          onClick={() => onClose()}
        >
          <X className="h-3 w-3" aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
