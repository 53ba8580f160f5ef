// A crash never costs the user their DNS: the real program is killed (SIGKILL) at each point of
// connect and of disconnect, its real elevated helper too, on the simulated network; the next start
// and a disconnect give the active adapter back exactly the setting it had, another adapter left
// on the service's servers its own too, and a helper's result that an older connect left never
// overwrites a setting the user made since. The network gate (network_gate.mjs) holds the program
// or its helper at a reading of the network, where it is killed.

import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { gateNetworkReads, processEnded, runningHelper } from "./network_gate.mjs";
import {
  attachToPage,
  callBridge,
  changeSimulatedNetwork,
  dataFolder,
  killProgram,
  previousServers as PREVIOUS_SERVERS,
  serviceServers as SERVICE_SERVERS,
  simulatedEthernet,
  simulatedEthernetServers,
  signedInOnSimulatedNetwork,
  simulatedNetwork as NETWORK,
  simulatedWifi,
  startProgram,
  waitFor,
} from "./program.mjs";

const connectArgs = { ip: null, previousIps: [] };
const WIFI_OWN = "10.0.0.1";
const USERS_OWN = "9.9.9.9";

describe("a program killed while it changes the DNS", { timeout: 180000 }, () => {
  let setting;
  let environment;
  let networkFile;
  let program;
  let browser;
  let page;

  const call = (name, args = {}) => callBridge(page, name, args);
  const dataDir = () => dataFolder(environment.env);
  const network = () => JSON.parse(readFileSync(networkFile, "utf8"));
  const ethernetServers = () => simulatedEthernetServers(networkFile);
  const exchangeFiles = () => readdirSync(dataDir()).filter((name) => /^(op|result)-/.test(name));

  async function start() {
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(setting.debugPort));
  }

  // Runs the command until the gate holds the program (its own reading of the network) or its
  // helper (whose first reading comes before any change), then kills the program. `helper`:
  // "killed" kills the helper too; "finishes" lets it run to its end with nobody waiting for it;
  // "outlives a start" lets it run to its end only once the program has started again.
  async function killDuring(command, holds, helper) {
    const programPid = program.pid;
    const gate = gateNetworkReads(networkFile, () => (holds === "helper") === (runningHelper(programPid) !== null));
    try {
      const answered = call(command, command === "connect" ? connectArgs : {});
      answered.catch(() => undefined); // the program dies before it answers
      await Promise.race([
        gate.held,
        answered.then((reply) => {
          throw new Error(`${command} answered before it was held: ${JSON.stringify(reply)}`);
        }),
      ]);
      const helperPid = runningHelper(programPid);
      await killProgram(browser, program);
      if (helper === "killed") {
        process.kill(helperPid, "SIGKILL");
        await waitFor("the helper's end", () => processEnded(helperPid));
      } else if (helper === "finishes") {
        gate.release();
        await waitFor("the helper's end", () => processEnded(helperPid));
      } else if (helper === "outlives a start") {
        await start();
        assert.equal(exchangeFiles().length, 2, "the start left the running helper's files alone");
        gate.release();
        await waitFor("the helper's end", () => processEnded(helperPid));
      }
    } finally {
      gate.close();
    }
  }

  // The next start settles what the killed run left; a disconnect then gives Ethernet its own
  // setting back.
  async function startAgainAndDisconnect({ connectedAfterStart }) {
    await start();
    assert.deepEqual(exchangeFiles(), [], "the start removed the helper's leftover files");
    const view = await call("app_state");
    assert.equal(view.value.connected, connectedAfterStart, JSON.stringify(view));
    assert.equal(ethernetServers(), connectedAfterStart ? SERVICE_SERVERS.join(",") : PREVIOUS_SERVERS);
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.deepEqual(network(), NETWORK);
    assert.deepEqual(await call("app_state"), {
      ok: true,
      value: { connected: false, applied_adapter: null, servers: [] },
    });
  }

  async function connect() {
    assert.equal((await call("connect", connectArgs)).ok, true);
    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));
  }

  const wifiServers = () => network().adapters.find((a) => a.guid === simulatedWifi).name_servers;
  const setEthernetByHand = (servers) =>
    changeSimulatedNetwork(networkFile, (_, adapter) => (adapter(simulatedEthernet).name_servers = servers));

  before(async () => {
    ({ setting, environment, networkFile } = await signedInOnSimulatedNetwork());
    await start();
  });

  after(async () => {
    await killProgram(browser, program);
    await setting?.stop();
  });

  it("connect killed before its helper: nothing changed", async () => {
    await killDuring("connect", "program", "none");
    await startAgainAndDisconnect({ connectedAfterStart: false });
  });

  it("connect killed with its helper before the change", async () => {
    await killDuring("connect", "helper", "killed");
    await startAgainAndDisconnect({ connectedAfterStart: false });
  });

  it("connect killed while its helper runs on and applies", async () => {
    await killDuring("connect", "helper", "finishes");
    await startAgainAndDisconnect({ connectedAfterStart: true });
  });

  it("connect killed while its helper, past its request, is held until the program started again", async () => {
    await killDuring("connect", "helper", "outlives a start");
    // The started program saw nothing connected; the next start takes in what the helper did.
    await killProgram(browser, program);
    await startAgainAndDisconnect({ connectedAfterStart: true });
  });

  it("connect killed after it saved", async () => {
    await connect();
    await killProgram(browser, program);
    await startAgainAndDisconnect({ connectedAfterStart: true });
  });

  it("connect killed on an adapter already on the service's servers", async () => {
    await connect();
    await killDuring("connect", "helper", "finishes");
    await startAgainAndDisconnect({ connectedAfterStart: true });
  });

  it("disconnect killed with its helper before the restore", async () => {
    await connect();
    await killDuring("disconnect", "helper", "killed");
    await startAgainAndDisconnect({ connectedAfterStart: true });
  });

  it("disconnect killed while its helper runs on and restores", async () => {
    await connect();
    await killDuring("disconnect", "helper", "finishes");
    await startAgainAndDisconnect({ connectedAfterStart: false });
  });

  it("Ethernet's record beside a connection on Wi-Fi outlives a connect on Wi-Fi killed with its helper", async () => {
    await connect();
    // The user moves to Wi-Fi, which has a setting of its own.
    changeSimulatedNetwork(networkFile, (network, adapter) => {
      network.best_route = simulatedWifi;
      adapter(simulatedWifi).name_servers = WIFI_OWN;
    });
    // A connect on Wi-Fi killed before it puts Ethernet back: the next start finds Wi-Fi
    // connected and Ethernet still on the service's servers, with its record beside.
    await killDuring("connect", "helper", "finishes");
    await start();
    assert.deepEqual(exchangeFiles(), []);
    assert.deepEqual(await call("app_state"), {
      ok: true,
      value: { connected: true, applied_adapter: "Wi-Fi", servers: SERVICE_SERVERS },
    });
    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));
    // Another connect on Wi-Fi, killed with its helper held.
    await killDuring("connect", "helper", "killed");
    await start();
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.equal(ethernetServers(), PREVIOUS_SERVERS);
    assert.equal(wifiServers(), WIFI_OWN);
    changeSimulatedNetwork(networkFile, (network, adapter) => {
      network.best_route = simulatedEthernet;
      adapter(simulatedWifi).name_servers = null;
    });
  });

  it("a result an older connect left behind never overwrites the setting the user made since", async () => {
    // The started program found the helper still running: its result stays behind it.
    await killDuring("connect", "helper", "outlives a start");
    assert.equal(exchangeFiles().length, 2);
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.equal(ethernetServers(), PREVIOUS_SERVERS);
    setEthernetByHand(USERS_OWN);
    await connect();
    await killProgram(browser, program);
    await start();
    assert.deepEqual(exchangeFiles(), [], "the start removed the older result unread");
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.equal(ethernetServers(), USERS_OWN);
    setEthernetByHand(PREVIOUS_SERVERS);
  });
});
