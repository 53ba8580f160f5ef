// The user's own DNS setting always comes back, with the real program and its real helper on the
// simulated network: a state.json that could not be read is never saved over, a setting the user
// made after a crash is never overwritten by the older record, and an outage after signing out
// while connected still puts the previous setting back.

import assert from "node:assert/strict";
import { lstatSync, readFileSync, renameSync, rmSync, symlinkSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  callBridge,
  changeSimulatedNetwork,
  clickOnPage,
  dataFolder,
  killProgram,
  previousServers as PREVIOUS_SERVERS,
  serviceServers as SERVICE_SERVERS,
  simulatedEthernet,
  simulatedEthernetServers,
  standinControl,
  signedInOnSimulatedNetwork,
  startProgram,
  waitFor,
  waitUntilClickable,
} from "./program.mjs";

const connectArgs = { ip: null, previousIps: [] };
const USERS_OWN = "9.9.9.9";
const SETTINGS = '::-p-aria([name="تنظیمات"][role="button"])';
const SIGN_OUT = "button::-p-text(خروج از حساب)";
const SIGN_IN = "button::-p-text(ورود از طریق مرورگر)";

describe("the user's own DNS setting", { timeout: 240000 }, () => {
  let setting;
  let environment;
  let networkFile;
  let program;
  let browser;
  let page;

  const call = (name, args = {}) => callBridge(page, name, args);
  const stateFile = () => join(dataFolder(environment.env), "state.json");
  const ethernetServers = () => simulatedEthernetServers(networkFile);

  async function start() {
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(setting.debugPort));
  }

  async function connect() {
    assert.deepEqual((await call("connect", connectArgs)).ok, true);
    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));
  }

  function setEthernetByHand(servers) {
    changeSimulatedNetwork(networkFile, (network, adapter) => (adapter(simulatedEthernet).name_servers = servers));
  }

  before(async () => {
    ({ setting, environment, networkFile } = await signedInOnSimulatedNetwork());
    await start();
  });

  after(async () => {
    await killProgram(browser, program);
    await setting?.stop();
  });

  it("a state.json that cannot be read during a status refresh is not saved over", async () => {
    await connect();
    // While state.json cannot be read (a link to itself stands in for a file another program
    // holds), the page's status refresh, which remembers the service's servers, saves nothing.
    const kept = `${stateFile()}.kept`;
    renameSync(stateFile(), kept);
    symlinkSync("state.json", stateFile());
    assert.equal((await call("status")).ok, true);
    const failed = await call("disconnect");
    assert.equal(failed.ok, false);
    assert.match(failed.error, /^خطای فایل: /);
    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","), "no helper ran");
    // The file comes back only if nothing replaced it meanwhile.
    if (lstatSync(stateFile()).isSymbolicLink()) {
      rmSync(stateFile());
      renameSync(kept, stateFile());
    }
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.equal(ethernetServers(), PREVIOUS_SERVERS);
  });

  it("a setting the user made between a crash and the next connect is what comes back", async () => {
    await connect();
    await killProgram(browser, program);
    setEthernetByHand(USERS_OWN);
    await start();
    await connect();
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.equal(ethernetServers(), USERS_OWN);
    setEthernetByHand(PREVIOUS_SERVERS);
  });

  it("signed out while connected, an outage still puts the previous setting back", async () => {
    await connect();
    // Signed out as the user does it, so that the page too knows no one is signed in.
    await clickOnPage(page, SETTINGS);
    await clickOnPage(page, SIGN_OUT);
    await waitUntilClickable(page, SIGN_IN);
    assert.deepEqual(await call("session"), { ok: true, value: null });
    await standinControl(setting.standin, "faults", { path: "*", action: "drop" });
    try {
      // The monitor's next round (one a minute) finds the service out of reach.
      await waitFor("the previous setting", () => ethernetServers() === PREVIOUS_SERVERS, {
        timeoutMs: 90000,
        intervalMs: 500,
      });
    } finally {
      await standinControl(setting.standin, "faults/clear");
    }
    assert.equal(JSON.parse(readFileSync(stateFile(), "utf8")).connected, false);
  });
});
