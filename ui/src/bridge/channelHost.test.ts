import { describe, expect, it, vi } from "vitest";
import { channelHost, type ChannelBridge } from "./channelHost";
import type { CommandArgs } from "./host";

/**
 * The shell's `bridge` object as QWebChannel presents it, answering from a table; replies and
 * payloads go over as JSON texts, as the shell writes them (a text given as such is sent unchanged).
 */
function fakeBridge(reply: (name: string, args: CommandArgs) => unknown) {
  let signal: ((name: string, payload: unknown, listenerId: number) => void) | undefined;
  const text = (value: unknown) => (typeof value === "string" ? value : JSON.stringify(value));
  const call = vi.fn((name: string, args: CommandArgs, callback: (reply: unknown) => void) => {
    queueMicrotask(() => callback(text(reply(name, args))));
  });
  const bridge: ChannelBridge = { call, event: { connect: (handler) => (signal = handler) } };
  const emit = (name: string, payload: unknown, listenerId: number) => signal?.(name, JSON.stringify(payload), listenerId);
  const emitText = (name: string, payload: string, listenerId: number) => signal?.(name, payload, listenerId);
  return { bridge, call, emit, emitText };
}

function listeningBridge() {
  let nextId = 40;
  return fakeBridge((name) => {
    if (name === "plugin:event|listen") return { ok: true, value: nextId++ };
    return { ok: true, value: null };
  });
}

describe("channelHost invoke", () => {
  it.each([
    ["a value", { ok: true, value: { connected: true } }, { connected: true }],
    ["false", { ok: true, value: false }, false],
    ["null", { ok: true, value: null }, null],
    ["a reply without value as null", { ok: true }, null],
  ])("resolves with %s", async (_case, reply, expected) => {
    const { bridge, call } = fakeBridge(() => reply);
    await expect(channelHost(bridge).invoke("app_state", {})).resolves.toEqual(expected);
    expect(call).toHaveBeenCalledWith("app_state", {}, expect.any(Function));
  });

  it.each([
    ["the plain error text", { ok: false, error: "Command plugin:window|close not allowed by ACL" }, "Command plugin:window|close not allowed by ACL"],
    ["a text for a reply that is not JSON", "nonsense", "Malformed reply to status"],
    ["a text for a reply that is no reply object", "[true]", "Malformed reply to status"],
  ])("rejects with %s", async (_case, reply, expected) => {
    const { bridge } = fakeBridge(() => reply);
    await expect(channelHost(bridge).invoke("status", {})).rejects.toBe(expected);
  });
});

describe("channelHost keeps the shell's key order", () => {
  const user = '{"id":7,"email":"a@example.com","full_name":"کاربر"}';

  it("in an answer", async () => {
    const { bridge } = fakeBridge(() => `{"ok":true,"value":${user}}`);
    const answer = await channelHost(bridge).invoke("session", {});
    expect(Object.keys(answer as object)).toEqual(["id", "email", "full_name"]);
  });

  it("in an event payload", async () => {
    const { bridge, emitText } = fakeBridge((name) => (name === "plugin:event|listen" ? { ok: true, value: 3 } : null));
    const handler = vi.fn();
    await channelHost(bridge).listen("auth-success", handler);
    emitText("auth-success", user, 3);
    expect(Object.keys(handler.mock.calls[0][0])).toEqual(["id", "email", "full_name"]);
  });
});

describe("channelHost listen", () => {
  it("subscribes through the shell and receives only its own listener's events", async () => {
    const { bridge, call, emit } = listeningBridge();
    const host = channelHost(bridge);
    const first = vi.fn();
    const second = vi.fn();
    await host.listen("ip-changed", first);
    await host.listen("ip-changed", second);

    const listenArgs = call.mock.calls.filter(([name]) => name === "plugin:event|listen").map(([, args]) => args);
    expect(listenArgs).toEqual([
      { event: "ip-changed", target: { kind: "Any" }, handler: expect.any(Number) },
      { event: "ip-changed", target: { kind: "Any" }, handler: expect.any(Number) },
    ]);
    expect(listenArgs[0].handler).not.toBe(listenArgs[1].handler);

    emit("ip-changed", "203.0.113.9", 40);
    emit("ip-changed", "203.0.113.9", 41);
    emit("ip-changed", "203.0.113.9", 99);
    expect(first.mock.calls).toEqual([["203.0.113.9"]]);
    expect(second.mock.calls).toEqual([["203.0.113.9"]]);
  });

  it("releases once: stops delivery at once and tells the shell", async () => {
    const { bridge, call, emit } = listeningBridge();
    const handler = vi.fn();
    const unlisten = await channelHost(bridge).listen("window-focused", handler);
    unlisten();
    unlisten();
    emit("window-focused", null, 40);
    expect(handler).not.toHaveBeenCalled();
    const unlistens = call.mock.calls.filter(([name]) => name === "plugin:event|unlisten");
    expect(unlistens.map(([, args]) => args)).toEqual([{ event: "window-focused", eventId: 40 }]);
  });

  it("ignores a failed release", async () => {
    const { bridge } = fakeBridge((name) =>
      name === "plugin:event|listen" ? { ok: true, value: 7 } : { ok: false, error: "gone" },
    );
    const unlisten = await channelHost(bridge).listen("adapter-changed", vi.fn());
    expect(() => unlisten()).not.toThrow();
  });

  it("fails with the shell's text when the subscription is refused", async () => {
    const { bridge } = fakeBridge(() => ({ ok: false, error: "Command plugin:event|listen not allowed by ACL" }));
    await expect(channelHost(bridge).listen("auth-success", vi.fn())).rejects.toBe(
      "Command plugin:event|listen not allowed by ACL",
    );
  });
});
