import { beforeEach, describe, expect, it } from "vitest";
import { installFakeHost } from "../testing/installFakeHost";
import type { FakeHost } from "../testing/fakeHost";
import { backend } from "./backend";

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost();
});

describe("backend", () => {
  it.each([
    ["session", () => backend.session(), "session", {}],
    ["beginBrowserLogin", () => backend.beginBrowserLogin(), "begin_browser_login", {}],
    ["cancelBrowserLogin", () => backend.cancelBrowserLogin(), "cancel_browser_login", {}],
    ["logout", () => backend.logout(), "logout", {}],
    ["status", () => backend.status(), "status", {}],
    ["health", () => backend.health(), "health", {}],
    ["registerIp", () => backend.registerIp(null), "register_ip", { ip: null, previousIps: [] }],
    ["registerIp with its two values", () => backend.registerIp("203.0.113.7", ["198.51.100.9"]), "register_ip", { ip: "203.0.113.7", previousIps: ["198.51.100.9"] }],
    ["appState", () => backend.appState(), "app_state", {}],
    ["connect", () => backend.connect(null), "connect", { ip: null, previousIps: [] }],
    ["connect with its two values", () => backend.connect(null, ["198.51.100.9"]), "connect", { ip: null, previousIps: ["198.51.100.9"] }],
    ["disconnect", () => backend.disconnect(), "disconnect", {}],
    ["checkUpdate", () => backend.checkUpdate(), "check_update", {}],
    ["installUpdate", () => backend.installUpdate(), "install_update", {}],
    ["takeRecoveryNotice", () => backend.takeRecoveryNotice(), "take_recovery_notice", {}],
  ])("%s calls its command once with exactly its arguments", async (_method, call, command, args) => {
    const result = { answered: command };
    host.answer(command, { value: result });
    await expect(call()).resolves.toBe(result);
    expect(host.calls).toEqual([{ name: command, args }]);
  });

  it("passes a failure through as the command's own text", async () => {
    host.answer("status", { error: "SESSION_EXPIRED" });
    await expect(backend.status()).rejects.toBe("SESSION_EXPIRED");
  });

  it("passes null and false answers through unchanged", async () => {
    host.answer("session", { value: null });
    host.answer("health", { value: false });
    await expect(backend.session()).resolves.toBeNull();
    await expect(backend.health()).resolves.toBe(false);
  });
});
