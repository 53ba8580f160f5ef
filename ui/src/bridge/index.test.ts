import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeHost } from "../testing/fakeHost";
import type { ChannelBridge } from "./channelHost";

afterEach(() => {
  delete window.__VELDRIX_HOST__;
  delete window.qt;
  delete window.QWebChannel;
  document.head.querySelectorAll("script").forEach((script) => script.remove());
  vi.resetModules();
});

describe("the shim with a host given to the page", () => {
  it("passes calls and subscriptions to it, with empty arguments by default", async () => {
    const host = createFakeHost({ status: { value: "ok" } });
    window.__VELDRIX_HOST__ = host;
    const { invoke, listen } = await import("./index");

    await expect(invoke("status")).resolves.toBe("ok");
    const handler = vi.fn();
    await listen("auth-error", handler);
    host.emit("auth-error", "درخواست ورود معتبر نیست");

    expect(host.calls).toEqual([{ name: "status", args: {} }]);
    expect(handler).toHaveBeenCalledWith("درخواست ورود معتبر نیست");
  });

  it("rejects with the plain error text", async () => {
    window.__VELDRIX_HOST__ = createFakeHost({ connect: { error: "اعمال DNS ناموفق بود." } });
    const { invoke } = await import("./index");
    await expect(invoke("connect", { ip: null, previousIps: [] })).rejects.toBe("اعمال DNS ناموفق بود.");
  });
});

describe("the shim without any host", () => {
  it("rejects with a text", async () => {
    const { invoke, listen } = await import("./index");
    await expect(invoke("session")).rejects.toBe("Veldrix host is not available");
    await expect(listen("auth-success", vi.fn())).rejects.toBe("Veldrix host is not available");
  });
});

describe("the shim inside the program", () => {
  function shellChannel() {
    const bridge: ChannelBridge = {
      call: (name, args, callback) => queueMicrotask(() => callback(JSON.stringify({ ok: true, value: { name, args } }))),
      event: { connect: () => undefined },
    };
    const transport = { id: "transport" };
    const QWebChannel = vi.fn(function (
      this: unknown,
      given: unknown,
      ready: (channel: { objects: Record<string, unknown> }) => void,
    ) {
      expect(given).toBe(transport);
      ready({ objects: { bridge } });
    });
    return { transport, QWebChannel };
  }

  it("loads the shell's qwebchannel.js on load; calls made meanwhile wait for the channel", async () => {
    const { transport, QWebChannel } = shellChannel();
    window.qt = { webChannelTransport: transport };
    const { invoke } = await import("./index");

    const script = document.head.querySelector("script");
    expect(script?.getAttribute("src")).toBe("/qwebchannel.js");

    const early = invoke("app_state");
    let settled = false;
    void early.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);

    window.QWebChannel = QWebChannel as never;
    script!.dispatchEvent(new Event("load"));
    await expect(early).resolves.toEqual({ name: "app_state", args: {} });
    await expect(invoke("health")).resolves.toEqual({ name: "health", args: {} });
    expect(QWebChannel).toHaveBeenCalledTimes(1);
    expect(document.head.querySelectorAll("script")).toHaveLength(1);
  });

  it("rejects every call with a text when qwebchannel.js cannot be loaded", async () => {
    window.qt = { webChannelTransport: {} };
    const { invoke } = await import("./index");
    document.head.querySelector("script")!.dispatchEvent(new Event("error"));
    await expect(invoke("session")).rejects.toBe("Could not load /qwebchannel.js");
    await expect(invoke("status")).rejects.toBe("Could not load /qwebchannel.js");
  });
});
