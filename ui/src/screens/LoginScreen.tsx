import { motion } from "framer-motion";
import { CircleAlert, LoaderCircle, LogIn } from "lucide-react";
import { useState, type MouseEvent } from "react";
import { backend } from "../bridge/backend";
import { errorText } from "../bridge/errorText";
import { openExternal } from "../bridge/opener";
import { REGISTER_URL } from "../site";
import { FADE, RISE, SCALE } from "./motion";

export interface LoginScreenProps {
  /** The text of the last sign-in failure that the backend reported, or null. */
  error: string | null;
  /** Called at the start of every sign-in attempt. */
  onStart?: () => void;
}

/** Sign-in through the system browser; the outcome arrives at the root as an event. */
export function LoginScreen({ error, onStart }: LoginScreenProps) {
  const [browserOpened, setBrowserOpened] = useState(false);
  const [localError, setLocalError] = useState<string | null>(null);
  const shownError = localError ?? error;

  async function startLogin() {
    onStart?.();
    setLocalError(null);
    setBrowserOpened(true);
    try {
      await backend.beginBrowserLogin();
    } catch (failure) {
      setLocalError(errorText(failure));
      setBrowserOpened(false);
    }
  }

  function cancelLogin() {
    setBrowserOpened(false);
    setLocalError(null);
    backend.cancelBrowserLogin().catch(() => undefined);
  }

  function openRegistration(event: MouseEvent) {
    event.preventDefault();
    openExternal(REGISTER_URL).catch(() => undefined);
  }

  return (
    <motion.div
      initial={{ opacity: 0, y: 8 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ opacity: FADE, y: RISE }}
      className="flex h-full flex-col justify-center px-6"
    >
      <div className="mb-8 text-center">
        <motion.div
          initial={{ opacity: 0, scale: 0.9 }}
          animate={{ opacity: 1, scale: 1 }}
          transition={{ opacity: FADE, scale: SCALE }}
          className="mx-auto mb-4 flex h-14 w-14 items-center justify-center rounded-2xl border border-emerald-400/20 bg-gradient-to-b from-white/[0.08] to-white/[0.01] shadow-glow-soft"
        >
          <LogIn className="h-6 w-6 text-emerald-300" aria-hidden="true" />
        </motion.div>
        <h1 className="bg-gradient-to-l from-emerald-200 via-emerald-300 to-teal-300 bg-clip-text text-xl font-bold text-transparent">
          ورود به Veldrix
        </h1>
        <p className="mx-auto mt-2 max-w-[280px] text-[11px] leading-5 text-muted">
          {browserOpened
            ? "صفحه ورود در مرورگر باز شد. پس از ورود، به‌طور خودکار به برنامه برمی‌گردید."
            : "با حساب کاربری سایت وارد شوید؛ همین حساب اشتراک DNS شما را فعال می‌کند."}
        </p>
      </div>

      {shownError ? (
        <div
          role="alert"
          className="mb-4 flex items-start gap-2 rounded-xl border border-rose-400/25 bg-rose-500/[0.08] px-3 py-2 text-[11px] leading-5 text-rose-200"
        >
          <CircleAlert className="mt-0.5 h-3.5 w-3.5 shrink-0 text-rose-300" aria-hidden="true" />
          <span className="break-words">{shownError}</span>
        </div>
      ) : null}

      {browserOpened ? (
        <div className="space-y-3">
          <div className="flex items-center justify-center gap-2 rounded-xl border border-emerald-400/20 bg-emerald-400/[0.06] px-4 py-4 text-[12px] text-emerald-100">
            <LoaderCircle className="h-4 w-4 animate-spin text-emerald-300" aria-hidden="true" />
            در مرورگر وارد شوید…
          </div>
          <button
            type="button"
            className="flex w-full items-center justify-center gap-2 rounded-xl border border-emerald-400/25 bg-emerald-400/10 px-4 py-3 text-[12px] font-medium text-emerald-200 transition hover:border-emerald-300/50 hover:bg-emerald-400/20"
            onClick={() => void startLogin()}
          >
            بازکردن دوباره مرورگر
          </button>
          <button
            type="button"
            className="w-full rounded-xl px-4 py-2.5 text-[12px] text-muted transition hover:text-emerald-200"
            onClick={cancelLogin}
          >
            انصراف
          </button>
        </div>
      ) : (
        <button
          type="button"
          className="flex w-full items-center justify-center gap-2 rounded-xl bg-gradient-to-l from-emerald-500 to-teal-500 px-4 py-3.5 text-[13px] font-bold text-[#04120c] shadow-glow-soft transition hover:from-emerald-400 hover:to-teal-400"
          onClick={() => void startLogin()}
        >
          ورود از طریق مرورگر
          <LogIn className="h-4 w-4" aria-hidden="true" />
        </button>
      )}

      <p className="mt-4 text-center text-[10px] leading-4 text-muted/70">
        رمز عبور شما فقط در مرورگر وارد می‌شود و هرگز در برنامه ذخیره نمی‌شود.
      </p>
      <a
        href={REGISTER_URL}
        className="mt-5 text-center text-[11px] text-muted underline-offset-4 transition hover:text-indigo-300 hover:underline"
        onClick={openRegistration}
      >
        حساب ندارید؟ ثبت‌نام در سایت
      </a>
    </motion.div>
  );
}
