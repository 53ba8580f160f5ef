// The backend's records as the page receives them (fields the page reads).

export interface SessionUser {
  id: number;
  email: string;
  full_name: string;
}

export type IpState = "match" | "changed" | "unregistered" | "no_subscription" | "ipv6";

export interface Subscription {
  plan_name: string;
  expires_at: string;
  is_active: boolean;
  remaining_display: string;
}

export interface AllowedIp {
  id: number;
  ip_address: string;
}

export interface DnsServers {
  primary: string | null;
  secondary: string | null;
}

export interface ClientCountry {
  code: string | null;
  name: string;
  is_iran: boolean | null;
}

export interface StatusResponse {
  client_ip: string;
  client_country: ClientCountry | null;
  ip_state: IpState;
  subscription: Subscription | null;
  allowed_ips: AllowedIp[];
  dns_servers: DnsServers;
}

export interface AppStateView {
  connected: boolean;
  applied_adapter: string | null;
  servers: string[];
}

export interface ConnectResult {
  registered_ip: string;
  replaced_ips: string[];
  message: string;
}

export interface Release {
  version: string;
  url: string;
  sha256: string;
  changelog: string;
  mandatory: boolean;
  published_at: string;
}

export interface RecoveryNotice {
  message: string;
}
