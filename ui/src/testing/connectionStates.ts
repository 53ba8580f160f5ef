// What the main screen shows in each connection state, with the sample status and the address
// visible; read by the component tests and by the checks in the browser alike.

export interface ConnectionState {
  name: string;
  /** Whether the service's DNS is applied. */
  connected: boolean;
  /** A press of the power button whose command has not answered yet. */
  busy: boolean;
  pill: string;
  /** The power button's accessible name. */
  power: string;
  hint: string;
  /** Every text of the screen, in document order. */
  texts: string[];
}

function state(name: string, connected: boolean, busy: boolean, pill: string, power: string, label: string, hint: string) {
  const texts = [pill, "آی‌پی ثبت‌شده", "خودکار", "185.55.225.25", label, hint, "تشخیص تغییر آی‌پی فعال است"];
  return { name, connected, busy, pill, power, hint, texts };
}

export const CONNECTION_STATES: ConnectionState[] = [
  state("connected", true, false, "متصل", "قطع اتصال", "قطع اتصال", "متصل — برای قطع کلیک کنید"),
  state("disconnected", false, false, "قطع", "وصل شدن", "اتصال", "قطع — برای اتصال کلیک کنید"),
  state("connected, while the DNS is removed", true, true, "متصل", "قطع اتصال", "در حال اعمال…", "لطفاً صبر کنید"),
  state("disconnected, while connecting", false, true, "قطع", "وصل شدن", "در حال اعمال…", "لطفاً صبر کنید"),
];
