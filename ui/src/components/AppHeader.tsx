import { Minus, MoveDiagonal2, Settings, X } from "lucide-react";
import { hideWindow, minimizeWindow } from "../bridge/window";
import { WindowHeader } from "./WindowHeader";

export interface AppHeaderProps {
  /** The newer release's version, shown on the update button; null hides the button. */
  updateVersion: string | null;
  onUpdate: () => void;
  /** Null hides the settings button (on the settings screen itself). */
  onSettings: (() => void) | null;
  inert?: boolean;
}

/** The signed-in layout's header: the window buttons, the update button and the settings button. */
export function AppHeader({ updateVersion, onUpdate, onSettings, inert }: AppHeaderProps) {
  return (
    <WindowHeader inert={inert}>
      <div className="app-no-drag group/traffic flex shrink-0 items-center gap-2.5">
        <button
          type="button"
          aria-label="بستن برنامه"
          className="flex h-4 w-4 items-center justify-center rounded-full bg-[#ff5f57] ring-1 ring-inset ring-black/20 transition hover:brightness-110"
          onClick={() => void hideWindow().catch(() => undefined)}
        >
          <X
            className="h-2.5 w-2.5 text-[#5c0f0b] opacity-0 transition-opacity group-hover/traffic:opacity-100 group-focus-within/traffic:opacity-100"
            strokeWidth={3.2}
            aria-hidden="true"
          />
        </button>
        <span
          aria-hidden="true"
          title="تغییر اندازه غیرفعال است"
          className="flex h-4 w-4 cursor-default items-center justify-center rounded-full bg-[#28c840]/45 ring-1 ring-inset ring-black/20"
        >
          <MoveDiagonal2
            className="h-2.5 w-2.5 text-[#0b5c14] opacity-0 transition-opacity group-hover/traffic:opacity-100"
            strokeWidth={3.2}
          />
        </span>
        <button
          type="button"
          aria-label="کوچک کردن"
          className="flex h-4 w-4 items-center justify-center rounded-full bg-[#febc2e] ring-1 ring-inset ring-black/20 transition hover:brightness-110"
          onClick={() => void minimizeWindow().catch(() => undefined)}
        >
          <Minus
            className="h-2.5 w-2.5 text-[#8a5a00] opacity-0 transition-opacity group-hover/traffic:opacity-100 group-focus-within/traffic:opacity-100"
            strokeWidth={3.2}
            aria-hidden="true"
          />
        </button>
      </div>

      <div className="flex min-w-0 items-center gap-2.5">
        {updateVersion !== null && (
          <button
            type="button"
            className="app-no-drag shrink-0 rounded-xl border border-indigo-400/35 bg-indigo-500/15 px-2 py-1 text-[10px] font-semibold text-indigo-100 transition hover:border-indigo-300/60 hover:bg-indigo-500/25"
            onClick={() => onUpdate()}
          >
            آپدیت به نسخه ی {updateVersion}
          </button>
        )}
        {onSettings && (
          <button
            type="button"
            aria-label="تنظیمات"
            className="app-no-drag shrink-0 rounded-xl border border-emerald-400/25 bg-emerald-400/10 p-2 text-emerald-300 transition hover:border-emerald-300/50 hover:bg-emerald-400/20 hover:text-emerald-200"
            onClick={() => onSettings()}
          >
            <Settings className="h-4 w-4" aria-hidden="true" />
          </button>
        )}
      </div>
    </WindowHeader>
  );
}
