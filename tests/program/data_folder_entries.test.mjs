// What stands in the data folder, put there by a tool or by hand, blocks nothing for good: a folder
// at helper.lock, where the elevated helper takes its lock, and one at device_id, the identity sent
// with every sign-in, are moved aside by the real program as they are, and connect, disconnect and
// the sign-in go through. A data folder that is itself a link gets no file wherever it points.

import assert from "node:assert/strict";
import { lstatSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, symlinkSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  bridgeEvents,
  callBridge,
  dataFolder,
  killProgram,
  previousServers as PREVIOUS_SERVERS,
  serviceServers as SERVICE_SERVERS,
  signedInOnSimulatedNetwork,
  simulatedEthernetServers,
  standinUser as USER,
  startProgram,
  useStandinBrowser,
  waitFor,
} from "./program.mjs";

describe("entries in the data folder that block nothing for good", { timeout: 180000 }, () => {
  let setting;
  let environment;
  let networkFile;
  let program;
  let browser;
  let page;

  const call = (name, args = {}) => callBridge(page, name, args);
  const dataDir = () => dataFolder(environment.env);
  const ethernetServers = () => simulatedEthernetServers(networkFile);
  // The entries moved aside from a name, each with what it held.
  const movedAside = (name) =>
    readdirSync(dataDir())
      .filter((entry) => entry.startsWith(`${name}.`) && entry.endsWith(".moved"))
      .map((entry) => readdirSync(join(dataDir(), entry)));
  const isRegularFile = (name) => lstatSync(join(dataDir(), name)).isFile();

  async function start() {
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(setting.debugPort));
  }

  async function connectAndDisconnect() {
    const connect = await call("connect", { ip: null, previousIps: [] });
    assert.equal(connect.ok, true, JSON.stringify(connect));
    assert.equal(ethernetServers(), SERVICE_SERVERS.join(","));
    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.equal(ethernetServers(), PREVIOUS_SERVERS);
  }

  before(async () => {
    ({ setting, environment, networkFile } = await signedInOnSimulatedNetwork());
    useStandinBrowser(environment);
  });

  after(async () => {
    await killProgram(browser, program);
    await setting?.stop();
  });

  it("a folder at helper.lock found at the start", async () => {
    mkdirSync(join(dataDir(), "helper.lock/kept"), { recursive: true });
    await start();
    assert.ok(isRegularFile("helper.lock"));
    assert.deepEqual(movedAside("helper.lock"), [["kept"]]);
    await connectAndDisconnect();
  });

  it("a folder at helper.lock put there while the program runs", async () => {
    rmSync(join(dataDir(), "helper.lock"), { recursive: true });
    mkdirSync(join(dataDir(), "helper.lock/kept too"), { recursive: true });
    await connectAndDisconnect();
    assert.ok(isRegularFile("helper.lock"));
    assert.deepEqual(movedAside("helper.lock").sort(), [["kept"], ["kept too"]]);
  });

  it("a folder at device_id", async () => {
    mkdirSync(join(dataDir(), "device_id/kept"), { recursive: true });
    for (const event of ["auth-success", "auth-error"]) {
      await call("plugin:event|listen", { event, target: { kind: "Any" }, handler: 1 });
    }
    assert.deepEqual(await call("begin_browser_login"), { ok: true, value: null });
    const { name, payload } = await waitFor("the sign-in's answer", async () =>
      (await bridgeEvents(page)).find((e) => e.name === "auth-success" || e.name === "auth-error"),
    );
    assert.deepEqual({ name, payload }, { name: "auth-success", payload: USER });
    assert.ok(isRegularFile("device_id"));
    assert.match(readFileSync(join(dataDir(), "device_id"), "utf8"), /^[0-9a-f-]{36}$/);
    assert.deepEqual(movedAside("device_id"), [["kept"]]);
  });

  it("a data folder that is a link", async () => {
    await killProgram(browser, program);
    const target = join(environment.root, "elsewhere");
    renameSync(dataDir(), target);
    rmSync(join(target, "helper.lock"), { recursive: true });
    symlinkSync(target, dataDir());
    const before = readdirSync(target).sort();

    await start();
    // Read through the link, the sign-in is still there; every write is refused.
    assert.deepEqual(await call("session"), { ok: true, value: USER });
    const connect = await call("connect", { ip: null, previousIps: [] });
    assert.equal(connect.ok, false);
    assert.match(connect.error, /^خطای فایل: /);
    assert.equal(ethernetServers(), PREVIOUS_SERVERS);
    assert.deepEqual(readdirSync(target).sort(), before);
  });
});
