import { connectChannel } from "./channelHost";
import type { CommandArgs, EventHandler, Host, Unlisten } from "./host";

export type { CommandArgs, EventHandler, Host, Unlisten } from "./host";

let channel: Promise<Host> | undefined;

function connectOnce(): Promise<Host> {
  channel ??= connectChannel(window);
  return channel;
}

function currentHost(): Promise<Host> {
  const injected = window.__VELDRIX_HOST__;
  if (injected) return Promise.resolve(injected);
  if (window.qt?.webChannelTransport) return connectOnce();
  return Promise.reject("Veldrix host is not available");
}

/** Calls a command or shell operation; rejects with its plain error text. */
export function invoke(name: string, args: CommandArgs = {}): Promise<unknown> {
  return currentHost().then((host) => host.invoke(name, args));
}

/** Subscribes to a backend event; the result ends the subscription. */
export function listen(event: string, handler: EventHandler): Promise<Unlisten> {
  return currentHost().then((host) => host.listen(event, handler));
}

// Inside the program the channel connects as the page loads; calls made meanwhile wait for it.
if (!window.__VELDRIX_HOST__ && window.qt?.webChannelTransport) {
  connectOnce().catch(() => undefined);
}
