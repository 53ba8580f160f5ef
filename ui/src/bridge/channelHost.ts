import type { CommandArgs, EventHandler, Host, Unlisten } from "./host";

/**
 * The `bridge` object that the shell registers on its QWebChannel. Replies and event payloads come
 * as JSON texts, which keep the keys of the shell's records in their order.
 */
export interface ChannelBridge {
  call(name: string, args: CommandArgs, callback: (reply: unknown) => void): void;
  event: { connect(handler: (name: string, payload: unknown, listenerId: number) => void): void };
}

interface QWebChannelConstructor {
  new (transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void): unknown;
}

declare global {
  interface Window {
    QWebChannel?: QWebChannelConstructor;
  }
}

type Reply = { ok: true; value?: unknown } | { ok: false; error: unknown };

function parseJson(text: unknown): unknown {
  if (typeof text !== "string") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function isReply(reply: unknown): reply is Reply {
  return typeof reply === "object" && reply !== null && typeof (reply as { ok?: unknown }).ok === "boolean";
}

/** Turns the channel's `call` slot and `event` signal into the page's invoke/listen. */
export function channelHost(bridge: ChannelBridge): Host {
  const handlers = new Map<number, EventHandler>();
  let nextHandler = 1;

  bridge.event.connect((_name, payload, listenerId) => {
    handlers.get(listenerId)?.(parseJson(payload) ?? null);
  });

  function invoke(name: string, args: CommandArgs): Promise<unknown> {
    return new Promise((resolve, reject) => {
      bridge.call(name, args, (text) => {
        const reply = parseJson(text);
        if (!isReply(reply)) reject(`Malformed reply to ${name}`);
        else if (reply.ok) resolve(reply.value ?? null);
        else reject(reply.error);
      });
    });
  }

  async function listen(event: string, handler: EventHandler): Promise<Unlisten> {
    const listenerId = await invoke("plugin:event|listen", {
      event,
      target: { kind: "Any" },
      handler: nextHandler++,
    });
    if (typeof listenerId !== "number") throw `Malformed listener id for ${event}`;
    handlers.set(listenerId, handler);
    return () => {
      if (!handlers.delete(listenerId)) return;
      // Releasing is best effort: the handler is already gone on this side.
      invoke("plugin:event|unlisten", { event, eventId: listenerId }).catch(() => undefined);
    };
  }

  return { invoke, listen };
}

function loadScript(doc: Document, src: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const script = doc.createElement("script");
    script.src = src;
    script.addEventListener("load", () => resolve());
    script.addEventListener("error", () => reject(`Could not load ${src}`));
    doc.head.append(script);
  });
}

/** Loads the shell's own qwebchannel.js and connects to its `bridge` object. */
export async function connectChannel(win: Window): Promise<Host> {
  await loadScript(win.document, "/qwebchannel.js");
  const QWebChannel = win.QWebChannel;
  if (!QWebChannel) throw "qwebchannel.js defined no QWebChannel";
  const bridge = await new Promise<unknown>((resolve) => {
    new QWebChannel(win.qt?.webChannelTransport, (channel) => resolve(channel.objects.bridge));
  });
  if (!bridge) throw "The shell registered no bridge object";
  return channelHost(bridge as ChannelBridge);
}
