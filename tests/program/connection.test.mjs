// The connection as a user meets it: the page's commands switch the service's DNS on and off on the
// simulated network through the real elevated helper (the program's own executable), and a service
// that cannot be reached while its DNS is on gives the user their previous DNS back. The service is
// the local stand-in; the token is placed in a private keyring as a sign-in would leave it.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  bridgeEvents,
  callBridge,
  freePort,
  isolatedEnvironment,
  killProgram,
  startProgram,
  startSecretService,
  startServiceStandin,
  waitFor,
} from "./program.mjs";

const USER = { id: 1, email: "user@example.com", full_name: "کاربر آزمایشی" };
const ETHERNET = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
// The previous setting, blank included: it must come back exactly as it was.
const PREVIOUS_SERVERS = "192.168.1.1, 192.168.1.2";
const NETWORK = {
  best_route: ETHERNET,
  adapters: [
    { guid: ETHERNET, friendly_name: "Ethernet", name_servers: PREVIOUS_SERVERS },
    { guid: "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", friendly_name: "Wi-Fi", name_servers: null },
  ],
};
const SERVICE_SERVERS = ["198.51.100.53", "198.51.100.54"];
const RECOVERED_NOTICE = "DNS سرویس برداشته شد و اتصال اینترنت شما برقرار شد.";

describe("connecting and recovering on the simulated network", { timeout: 180000 }, () => {
  let debugPort;
  let environment;
  let standin;
  let secrets;
  let program;
  let browser;
  let page;
  let networkFile;

  const call = (name, args = {}) => callBridge(page, name, args);
  const events = () => bridgeEvents(page);
  const listen = (event) => call("plugin:event|listen", { event, target: { kind: "Any" }, handler: 1 });
  const dataDir = () => join(environment.env.XDG_DATA_HOME, "Veldrix");
  const readState = () => JSON.parse(readFileSync(join(dataDir(), "state.json"), "utf8"));
  const network = () => JSON.parse(readFileSync(networkFile, "utf8"));
  const ethernetServers = () => network().adapters.find((a) => a.guid === ETHERNET).name_servers;
  const control = (path, body) =>
    fetch(`${standin.base}/__standin/${path}`, { method: "POST", body: JSON.stringify(body ?? {}) });

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    standin = await startServiceStandin();
    debugPort = await freePort();
    environment = isolatedEnvironment(debugPort);
    secrets = await startSecretService(environment.root);
    networkFile = join(environment.root, "network.json");
    writeFileSync(networkFile, JSON.stringify(NETWORK, null, 2));
    Object.assign(environment.env, {
      DBUS_SESSION_BUS_ADDRESS: secrets.address,
      VELDRIX_SIMULATED_NETWORK: networkFile,
    });

    // Signed in: a token the stand-in accepts in the keyring, and the user in session.json.
    const { token } = await (await control("tokens")).json();
    const store = execFile(
      "secret-tool",
      [
        "store",
        "--label=Veldrix/AppToken",
        "xdg:schema",
        "org.veldrix.Credential",
        "target",
        "Veldrix/AppToken",
        "user",
        "Veldrix",
      ],
      { env: environment.env },
    );
    store.stdin.end(token);
    await new Promise((resolveStore, reject) =>
      store.on("exit", (code) => (code === 0 ? resolveStore() : reject(new Error(`secret-tool: ${code}`)))),
    );
    mkdirSync(dataDir(), { recursive: true });
    writeFileSync(join(dataDir(), "session.json"), JSON.stringify(USER));

    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(debugPort));
    assert.deepEqual(await call("session"), { ok: true, value: USER });
  });

  after(async () => {
    await killProgram(browser, program);
    secrets?.stop();
    standin?.stop();
    if (environment) rmSync(environment.root, { recursive: true, force: true });
  });

  it("connect sets the service's resolvers on the active adapter and records the snapshot", async () => {
    const result = await call("connect", { ip: null, previousIps: [] });
    assert.equal(result.ok, true, JSON.stringify(result));
    assert.deepEqual(Object.keys(result.value).sort(), ["message", "registered_ip", "replaced_ips"]);
    assert.equal(result.value.registered_ip, "203.0.113.10");

    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));
    const state = readState();
    assert.equal(state.connected, true);
    assert.deepEqual(state.applied, { guid: ETHERNET, friendly_name: "Ethernet", name_servers: PREVIOUS_SERVERS });
    assert.deepEqual(state.servers, SERVICE_SERVERS);
    assert.match(state.applied_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/);
    assert.deepEqual(state.known_servers, SERVICE_SERVERS);
    assert.deepEqual(await call("app_state"), {
      ok: true,
      value: { connected: true, applied_adapter: "Ethernet", servers: SERVICE_SERVERS },
    });
    assert.deepEqual(
      readdirSync(dataDir()).filter((name) => /^(op|result)-/.test(name)),
      [],
      "the helper's exchange files are gone",
    );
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
});
