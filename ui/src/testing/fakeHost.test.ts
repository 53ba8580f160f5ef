import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeHost, type FakeHost } from "./fakeHost";
import { fakeHostInitScript } from "./installFakeHost";

function tracked(promise: Promise<unknown>) {
  const track = { state: "pending" };
  promise.then(
    () => (track.state = "resolved"),
    () => (track.state = "rejected"),
  );
  return track;
}

afterEach(() => {
  vi.useRealTimers();
});

describe("fake host answers", () => {
  it("with values, error texts and computed answers, recording every call", async () => {
    const host = createFakeHost({
      health: { value: true },
      status: { error: "SESSION_EXPIRED" },
      "plugin:clipboard-manager|write_text": (args) => ({ value: `wrote ${String(args.text)}` }),
    });
    await expect(host.invoke("health", {})).resolves.toBe(true);
    await expect(host.invoke("status", {})).rejects.toBe("SESSION_EXPIRED");
    await expect(host.invoke("plugin:clipboard-manager|write_text", { text: "x" })).resolves.toBe("wrote x");
    await expect(host.invoke("logout", {})).rejects.toBe("No answer scripted for logout");
    expect(host.calls.map((call) => call.name)).toEqual([
      "health",
      "status",
      "plugin:clipboard-manager|write_text",
      "logout",
    ]);
  });

  it("uses queued answers before the standing one", async () => {
    const host = createFakeHost({ session: { value: null } });
    host.answerOnce("session", { error: "first" }, { value: "second" });
    await expect(host.invoke("session", {})).rejects.toBe("first");
    await expect(host.invoke("session", {})).resolves.toBe("second");
    await expect(host.invoke("session", {})).resolves.toBeNull();
  });

  it("after a delay, or never", async () => {
    vi.useFakeTimers();
    const host = createFakeHost({
      connect: { value: "done", delayMs: 5_000 },
      install_update: { never: true },
    });
    const slow = tracked(host.invoke("connect", {}));
    const never = tracked(host.invoke("install_update", {}));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(slow.state).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(slow.state).toBe("resolved");
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(never.state).toBe("pending");
  });
});

describe("fake host events", () => {
  it("loses an event emitted before the subscription is in place", async () => {
    const host = createFakeHost();
    const handler = vi.fn();
    const subscribing = host.listen("auth-success", handler);
    expect(host.emit("auth-success", { id: 1 })).toBe(0);
    const unlisten = await subscribing;
    expect(host.emit("auth-success", { id: 2 })).toBe(1);
    expect(handler.mock.calls).toEqual([[{ id: 2 }]]);

    unlisten();
    expect(host.emit("auth-success", { id: 3 })).toBe(0);
    expect(host.listenerCount("auth-success")).toBe(0);
  });

  it("delivers to every subscription, one handler subscribed twice counting twice", async () => {
    const host = createFakeHost();
    const handler = vi.fn();
    await host.listen("update-progress", handler);
    await host.listen("update-progress", handler);
    expect(host.listenerCount("update-progress")).toBe(2);
    expect(host.emit("update-progress", 40)).toBe(2);
    expect(host.emit("window-focused")).toBe(0);
    expect(handler.mock.calls).toEqual([[40], [40]]);
  });
});

describe("fake host in a browser page", () => {
  it("installs from its source text alone", async () => {
    const target: { __VELDRIX_HOST__?: FakeHost } = {};
    new Function("window", fakeHostInitScript({ health: { value: true } }))(target);
    const host = target.__VELDRIX_HOST__!;
    await expect(host.invoke("health", {})).resolves.toBe(true);
    const handler = vi.fn();
    await host.listen("ip-changed", handler);
    host.emit("ip-changed", "203.0.113.9");
    expect(handler).toHaveBeenCalledWith("203.0.113.9");
  });
});
