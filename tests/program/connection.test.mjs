// The connection as a user meets it: the page's commands switch the service's DNS on and off on the
// simulated network through the real elevated helper (the program's own executable), and a service
// that cannot be reached while its DNS is on gives the user their previous DNS back, also while the
// keyring keeps the token behind its unlock prompt. A keyring daemon restarted while the program
// runs is reached again. The service is the local stand-in; the token is placed in a private
// keyring as a sign-in would leave it.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";

import {
  attachToPage,
  bridgeEvents,
  callBridge,
  dataFolder,
  killProgram,
  previousServers as PREVIOUS_SERVERS,
  serviceServers as SERVICE_SERVERS,
  simulatedEthernet as ETHERNET,
  simulatedEthernetServers,
  simulatedNetwork as NETWORK,
  standinControl,
  standinUser as USER,
  signedInOnSimulatedNetwork,
  startProgram,
  waitFor,
} from "./program.mjs";

const RECOVERED_NOTICE = "DNS سرویس برداشته شد و اتصال اینترنت شما برقرار شد.";

const run = promisify(execFile);

// The keyring's unlock prompt, shown by its prompter on the test's display.
async function unlockPromptShown() {
  const { stdout } = await run("xwininfo", ["-root", "-tree"]);
  return stdout
    .split("\n")
    .some((line) => Number(line.match(/\("gcr-prompter" "Gcr-prompter"\)\s+(\d+)x\d+/)?.[1]) > 100);
}

describe("connecting and recovering on the simulated network", { timeout: 180000 }, () => {
  let setting;
  let environment;
  let program;
  let browser;
  let page;
  let networkFile;

  const call = (name, args = {}) => callBridge(page, name, args);
  const events = () => bridgeEvents(page);
  const listen = (event) => call("plugin:event|listen", { event, target: { kind: "Any" }, handler: 1 });
  const dataDir = () => dataFolder(environment.env);
  const readState = () => JSON.parse(readFileSync(join(dataDir(), "state.json"), "utf8"));
  const network = () => JSON.parse(readFileSync(networkFile, "utf8"));
  const ethernetServers = () => simulatedEthernetServers(networkFile);
  const control = (path, body) => standinControl(setting.standin, path, body);

  before(async () => {
    ({ setting, environment, networkFile } = await signedInOnSimulatedNetwork());
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(setting.debugPort));
    assert.deepEqual(await call("session"), { ok: true, value: USER });
  });

  after(async () => {
    await killProgram(browser, program);
    await setting?.stop();
  });

  it("connect sets the service's resolvers on the active adapter and records the snapshot", async () => {
    const result = await call("connect", { ip: null, previousIps: [] });
    assert.equal(result.ok, true, JSON.stringify(result));
    assert.deepEqual(Object.keys(result.value), ["registered_ip", "replaced_ips", "message"]);
    assert.equal(result.value.registered_ip, "203.0.113.10");

    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));
    const state = readState();
    assert.equal(state.connected, true);
    assert.deepEqual(state.applied, { guid: ETHERNET, friendly_name: "Ethernet", name_servers: PREVIOUS_SERVERS });
    assert.deepEqual(state.servers, SERVICE_SERVERS);
    assert.match(state.applied_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/);
    assert.deepEqual(state.known_servers, SERVICE_SERVERS);
    const view = await call("app_state");
    assert.deepEqual(view, {
      ok: true,
      value: { connected: true, applied_adapter: "Ethernet", servers: SERVICE_SERVERS },
    });
    assert.deepEqual(Object.keys(view.value), ["connected", "applied_adapter", "servers"]);
    assert.deepEqual(
      readdirSync(dataDir()).filter((name) => /^(op|result)-/.test(name)),
      [],
      "the helper's exchange files are gone",
    );
  });

  it("status reaches the page with the record's keys in field order", async () => {
    const { value: status } = await call("status");
    assert.deepEqual(Object.keys(status), [
      "client_ip",
      "client_country",
      "ip_state",
      "subscription",
      "allowed_ips",
      "dns_servers",
    ]);
    assert.deepEqual(Object.keys(status.client_country), ["code", "name", "is_iran"]);
    assert.deepEqual(Object.keys(status.subscription), [
      "id",
      "plan_name",
      "max_ips",
      "expires_at",
      "is_active",
      "remaining_display",
    ]);
    assert.deepEqual(Object.keys(status.allowed_ips[0]), ["id", "ip_address"]);
    assert.deepEqual(Object.keys(status.dns_servers), ["primary", "secondary"]);
  });

  it("disconnect puts the previous setting back byte for byte", async () => {
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.equal(ethernetServers(), PREVIOUS_SERVERS);
    assert.deepEqual(network(), NETWORK);
    assert.deepEqual(readState(), {
      connected: false,
      applied: null,
      servers: [],
      applied_at: null,
      known_servers: SERVICE_SERVERS,
    });
  });

  it("gives the previous DNS back when the service cannot be reached while its DNS is on", async () => {
    assert.equal((await call("connect", { ip: null, previousIps: [] })).ok, true);
    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));
    const recovered = await listen("connection-recovered");
    await control("faults", { path: "*", action: "drop" });
    try {
      assert.deepEqual(await call("health"), { ok: true, value: false });
    } finally {
      await control("faults/clear");
    }

    const event = await waitFor("the connection-recovered event", async () =>
      (await events()).find((e) => e.name === "connection-recovered" && e.listenerId === recovered.value),
    );
    assert.deepEqual(event, {
      name: "connection-recovered",
      payload: { message: RECOVERED_NOTICE },
      listenerId: recovered.value,
    });
    assert.equal(ethernetServers(), PREVIOUS_SERVERS);
    assert.equal(readState().connected, false);
    assert.equal(readState().applied, null);
    assert.deepEqual(await call("take_recovery_notice"), { ok: true, value: { message: RECOVERED_NOTICE } });
    assert.deepEqual(await call("take_recovery_notice"), { ok: true, value: null });

    const log = readFileSync(join(environment.env.XDG_DATA_HOME, "com.bramblewort.veldrix", "logs/Veldrix.log"), "utf8");
    assert.match(log, /\[veldrix_lib::commands\]\[INFO\] DNS recovery: restore completed/);
    assert.ok(existsSync(join(dataDir(), "session.json")), "the sign-in stays");
  });

  it("a keyring daemon restarted meanwhile is reached at the next call", async () => {
    await setting.secrets.restartKeyring();
    assert.deepEqual(await call("session"), { ok: true, value: USER });
    const status = await call("status");
    assert.equal(status.ok, true, JSON.stringify(status));
    assert.equal(status.value.client_ip, "203.0.113.10");
  });

  it("gives the previous DNS back while the keyring's unlock prompt stays open", async () => {
    assert.equal((await call("connect", { ip: null, previousIps: [] })).ok, true);
    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));

    // Locked, the keyring asks for its password at the next read of the token, which a status
    // refresh makes; nobody answers.
    await setting.secrets.showPromptsOn(process.env.DISPLAY);
    await setting.secrets.lockKeyring();
    call("status").catch(() => undefined);
    await waitFor("the keyring's unlock prompt", unlockPromptShown);

    await control("faults", { path: "*", action: "drop" });
    try {
      let health;
      call("health").then((answer) => (health = answer), () => undefined);
      await waitFor(
        "the previous DNS back and health's answer",
        () => ethernetServers() === PREVIOUS_SERVERS && health,
        { timeoutMs: 40000 },
      );
      assert.deepEqual(health, { ok: true, value: false });
    } finally {
      await control("faults/clear");
    }
    assert.ok(await unlockPromptShown(), "the unlock prompt is still open");
  });
});
