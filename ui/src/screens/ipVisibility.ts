// Whether the user's addresses are shown: the main screen's eye button writes it, the main and
// settings screens read it.

export const IP_VISIBLE_KEY = "veldrix:ip-visible";
/** Stands for a hidden address: eight bullets. */
export const IP_MASK = "••••••••";

/** Only the stored value "hidden" masks the addresses; anything else, or nothing, shows them. */
export function ipAddressesVisible(): boolean {
  return localStorage.getItem(IP_VISIBLE_KEY) !== "hidden";
}

export function storeIpVisible(visible: boolean): void {
  localStorage.setItem(IP_VISIBLE_KEY, visible ? "shown" : "hidden");
}
