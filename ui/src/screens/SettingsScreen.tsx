import {
  ArrowRight,
  Calendar,
  Copy,
  Download,
  Globe,
  LogOut,
  MapPin,
  RefreshCw,
  Server,
  ShieldCheck,
  Sparkles,
  User,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { disableAutostart, enableAutostart, isAutostartEnabled } from "../bridge/autostart";
import { errorText } from "../bridge/errorText";
import { openExternal } from "../bridge/opener";
import type { Release, SessionUser, StatusResponse } from "../bridge/records";
import { Banner } from "../components/Banner";
import { daysUntil } from "../rules/daysUntil";
import { remainingText } from "../rules/statusRules";
import { SITE_BASE_URL, SUPPORT_URL } from "../site";
import { APP_VERSION } from "../version";
import { IP_MASK, ipAddressesVisible } from "./ipVisibility";

export const COPY_FAILED_TEXT = "کپی خودکار ممکن نشد؛ آدرس را دستی انتخاب کنید.";

/** Days left below which an active plan's remaining time is drawn in amber; unknown counts as 99. */
const EXPIRY_WARNING_DAYS = 7;
const UNKNOWN_EXPIRY_DAYS = 99;

const CHIPS = {
  indigo: "icon-chip border-indigo-400/40 bg-indigo-500/20 text-indigo-300",
  emerald: "icon-chip border-emerald-400/35 bg-emerald-400/15 text-emerald-300",
  rose: "icon-chip border-rose-400/35 bg-rose-500/15 text-rose-300",
  teal: "icon-chip border-teal-400/35 bg-teal-400/15 text-teal-300",
};

export interface SettingsScreenProps {
  user: SessionUser;
  status: StatusResponse | null;
  release: Release | null;
  onBack: () => void;
  onLogout: () => Promise<void>;
  onUpdate: () => void;
  onCheckUpdate: () => Promise<Release | null>;
}

function IconChip({ tint, Icon }: { tint: keyof typeof CHIPS; Icon: LucideIcon }) {
  return (
    <span className={CHIPS[tint]}>
      <Icon className="h-3 w-3" aria-hidden="true" />
    </span>
  );
}

function RowLabel({ tint, Icon, children }: { tint: keyof typeof CHIPS; Icon: LucideIcon; children: ReactNode }) {
  return (
    <span className="flex items-center gap-2 text-[10px] uppercase tracking-wider text-muted/70">
      <IconChip tint={tint} Icon={Icon} />
      {children}
    </span>
  );
}

/** The remaining-time pill's colours: amber when an active plan ends within a week, rose without one. */
export function remainingTone(status: StatusResponse | null): string {
  const subscription = status?.subscription;
  if (!subscription || subscription.is_active !== true) return "border-rose-400/40 bg-rose-500/15 text-rose-200";
  if ((daysUntil(subscription.expires_at) ?? UNKNOWN_EXPIRY_DAYS) < EXPIRY_WARNING_DAYS) {
    return "border-amber-400/40 bg-amber-400/15 text-amber-200";
  }
  return "border-emerald-400/35 bg-emerald-400/15 text-emerald-200";
}

/** The country's name, else its code; "unknown" without a code. */
export function countryText(status: StatusResponse | null): string {
  const country = status?.client_country;
  if (!country?.code) return "نامشخص";
  return country.name || country.code;
}

/** Account, plan, start at logon, network facts, version and update check, site links, sign-out. */
export function SettingsScreen({ user, status, release, onBack, onLogout, onUpdate, onCheckUpdate }: SettingsScreenProps) {
  const [autostart, setAutostart] = useState(false);
  const [infoText, setInfoText] = useState<string | null>(null);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    isAutostartEnabled().then(
      (enabled) => current && setAutostart(enabled),
      () => current && setAutostart(false),
    );
    return () => {
      current = false;
    };
  }, []);

  const visible = ipAddressesVisible();
  const country = status?.client_country ?? null;
  const isIran = country?.is_iran;
  const dnsServers = status
    ? [status.dns_servers.primary, status.dns_servers.secondary].filter((server): server is string => !!server)
    : [];

  async function toggleAutostart() {
    const wasOn = autostart;
    try {
      await (wasOn ? disableAutostart() : enableAutostart());
      setAutostart(!wasOn);
    } catch (failure) {
      setErrorMessage(errorText(failure));
    }
  }

  async function checkUpdate() {
    setInfoText(null);
    setErrorMessage(null);
    try {
      const found = await onCheckUpdate();
      setInfoText(found ? `نسخه ${found.version} موجود است.` : "برنامه به‌روز است.");
    } catch (failure) {
      setErrorMessage(errorText(failure));
    }
  }

  async function copyAddress(address: string) {
    setInfoText(null);
    setErrorMessage(null);
    try {
      await navigator.clipboard.writeText(address);
      setInfoText("کپی شد");
    } catch {
      setErrorMessage(COPY_FAILED_TEXT);
    }
  }

  const open = (url: string) => openExternal(url).catch(() => undefined);

  return (
    <div className="space-y-3.5">
      <div className="flex items-center gap-2.5">
        <button
          type="button"
          aria-label="بازگشت"
          className="rounded-xl border border-emerald-400/25 bg-emerald-400/10 p-2 text-emerald-300 transition hover:border-emerald-300/50 hover:bg-emerald-400/20 hover:text-emerald-200"
          onClick={() => onBack()}
        >
          <ArrowRight className="h-4 w-4" aria-hidden="true" />
        </button>
        <div>
          <h2 className="text-[13px] font-semibold text-text">تنظیمات</h2>
          <p className="text-[10px] text-muted/60">حساب، اتصال خودکار و به‌روزرسانی</p>
        </div>
      </div>

      <div className="surface p-4">
        <div className="flex items-center justify-between gap-3">
          <RowLabel tint="indigo" Icon={User}>
            حساب
          </RowLabel>
          <span dir="ltr" className="truncate text-[12px] font-semibold text-text/90">
            {user.email}
          </span>
        </div>
        <button
          type="button"
          className="mt-3 flex w-full items-center justify-center gap-2 rounded-xl border border-rose-400/30 bg-rose-500/10 px-3 py-2 text-[11px] text-rose-200 transition hover:border-rose-300/50 hover:bg-rose-500/20 hover:text-rose-100"
          onClick={() => void onLogout().catch(() => undefined)}
        >
          خروج از حساب
          <LogOut className="h-3.5 w-3.5" aria-hidden="true" />
        </button>
      </div>

      <div className="surface space-y-3 p-4">
        <div className="flex items-center justify-between gap-3">
          <RowLabel tint="indigo" Icon={Sparkles}>
            پلن
          </RowLabel>
          <span className="rounded-lg border border-indigo-400/35 bg-indigo-500/20 px-2 py-1 text-[11px] font-semibold text-indigo-100">
            {status?.subscription?.plan_name ?? "—"}
          </span>
        </div>
        <div className="flex items-center justify-between gap-3 border-t border-white/5 pt-3">
          <RowLabel tint="emerald" Icon={Calendar}>
            زمان باقی‌مانده
          </RowLabel>
          <span
            className={`rounded-full border px-2.5 py-1 text-[11px] font-semibold tabular-nums ${remainingTone(status)}`}
          >
            {remainingText(status)}
          </span>
        </div>
      </div>

      <button
        type="button"
        aria-pressed={autostart}
        className="surface flex w-full items-center justify-between gap-3 p-4 text-[11px] text-text/90 transition hover:border-emerald-400/20 hover:from-white/[0.07]"
        onClick={() => void toggleAutostart()}
      >
        <span className="flex items-center gap-2">
          <IconChip tint="emerald" Icon={ShieldCheck} />
          اجرای خودکار با بالا آمدن ویندوز
        </span>
        <span
          dir="ltr"
          className={`relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors duration-200 ${
            autostart
              ? "bg-gradient-to-l from-emerald-400 to-teal-400 shadow-glow-soft"
              : "bg-slate-500/40 ring-1 ring-inset ring-white/10"
          }`}
        >
          <span
            className={`absolute h-4 w-4 rounded-full bg-white shadow-sm shadow-black/40 transition-all duration-200 ${
              autostart ? "left-[18px]" : "left-0.5"
            }`}
          />
        </span>
      </button>

      <div className="surface space-y-3 p-4">
        <div className="flex items-center justify-between gap-3">
          <RowLabel tint="emerald" Icon={Globe}>
            IP فعلی شما
          </RowLabel>
          <span dir="ltr" className="tabular-nums text-[12px] font-semibold text-text/90">
            {visible ? status?.client_ip || "—" : IP_MASK}
          </span>
        </div>
        <div className="flex items-center justify-between gap-3 border-t border-white/[0.06] pt-3">
          <RowLabel tint="rose" Icon={MapPin}>
            کشور
          </RowLabel>
          <span className="flex items-center gap-2 text-[11px]">
            <span className={isIran === true ? "text-amber-200" : "text-emerald-200"}>{countryText(status)}</span>
            {typeof isIran === "boolean" && (
              <span
                className={`rounded-full border px-2 py-0.5 text-[10px] ${
                  isIran
                    ? "border-amber-400/35 bg-amber-400/15 text-amber-200"
                    : "border-emerald-400/35 bg-emerald-400/15 text-emerald-200"
                }`}
              >
                {isIran ? "ایران" : "خارج از ایران"}
              </span>
            )}
          </span>
        </div>
        {dnsServers.map((server, index) => (
          <button
            key={index}
            type="button"
            className="group flex w-full items-center justify-between gap-3 border-t border-white/[0.06] pt-3 text-[11px] transition hover:text-emerald-200"
            onClick={() => void copyAddress(server)}
          >
            <span className="flex items-center gap-2 text-muted/70">
              <IconChip tint="teal" Icon={Server} />
              DNS سرور
            </span>
            <span
              className="flex items-center gap-2 text-[12px] font-semibold tabular-nums text-text/90 group-hover:text-emerald-200"
            >
              <span dir="ltr">{server}</span>
              <Copy className="h-3 w-3 text-muted/50 transition group-hover:text-emerald-300" aria-hidden="true" />
            </span>
          </button>
        ))}
      </div>

      {status && status.allowed_ips.length > 0 && (
        <div className="surface space-y-2 p-4">
          <RowLabel tint="indigo" Icon={Server}>
            IP های ثبت‌شده
          </RowLabel>
          {status.allowed_ips.map((allowed, index) => (
            <div key={index} className="flex items-center justify-between gap-3 rounded-lg text-[11px] text-muted">
              <span>IP ثبت‌شده</span>
              <span dir="ltr" className="tabular-nums text-text/90">
                {visible ? allowed.ip_address : IP_MASK}
              </span>
            </div>
          ))}
        </div>
      )}

      <div className="surface p-4">
        <div className="flex items-center justify-between gap-3">
          <RowLabel tint="indigo" Icon={Sparkles}>
            نسخه برنامه
          </RowLabel>
          <span dir="ltr" className="text-[12px] font-semibold tabular-nums text-text/90">
            {APP_VERSION}
          </span>
        </div>
        <button
          type="button"
          className="mt-3 flex w-full items-center justify-center gap-2 rounded-xl border border-indigo-400/30 bg-indigo-500/10 px-3 py-2 text-[11px] text-indigo-200 transition hover:border-indigo-300/50 hover:bg-indigo-500/20 hover:text-indigo-100"
          onClick={() => void checkUpdate()}
        >
          بررسی به‌روزرسانی
          <RefreshCw className="h-3.5 w-3.5" aria-hidden="true" />
        </button>
        {release && (
          <div className="mt-3 rounded-2xl border border-indigo-400/35 bg-indigo-500/15 p-3 shadow-glow-indigo">
            <p className="text-[11px] font-semibold text-indigo-100">نسخه {release.version}</p>
            {release.changelog ? (
              <p className="mt-1 whitespace-pre-line text-[10px] leading-5 text-indigo-100/70">{release.changelog}</p>
            ) : null}
            <button
              type="button"
              className="mt-3 flex w-full items-center justify-center gap-2 rounded-lg bg-gradient-to-l from-emerald-500 to-teal-500 px-3 py-2 text-[11px] font-bold text-[#04120c] transition hover:from-emerald-400 hover:to-teal-400"
              onClick={() => onUpdate()}
            >
              به‌روزرسانی
              <Download className="h-3.5 w-3.5" aria-hidden="true" />
            </button>
          </div>
        )}
      </div>

      {infoText !== null && <Banner tone="info" message={infoText} />}
      {errorMessage !== null && <Banner tone="error" message={errorMessage} />}

      <div className="flex items-center justify-center gap-3 pt-1 text-[11px] text-muted/60">
        <button type="button" className="transition hover:text-text" onClick={() => void open(SITE_BASE_URL)}>
          سایت
        </button>
        <span className="text-white/20">·</span>
        <button type="button" className="transition hover:text-text" onClick={() => void open(SUPPORT_URL)}>
          پشتیبانی
        </button>
      </div>
    </div>
  );
}
