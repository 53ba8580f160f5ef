// What stands in the data folder at the names of the program's files, put there by a buggy tool or
// by hand: a pipe at state.json and a link to an endless device at session.json neither stop the
// real program nor kill it; new files that a killed run left between writing and renaming go at the
// next start, and nothing else of the folder does.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  callBridge,
  dataFolder,
  killProgram,
  startProgram,
  startServiceSetting,
  storeSignIn,
  useSimulatedNetwork,
} from "./program.mjs";

const run = promisify(execFile);

describe("hostile files in the data folder", { timeout: 120000 }, () => {
  let setting;
  let program;
  let browser;
  let page;

  const dataDir = () => dataFolder(setting.environment.env);

  async function start() {
    program = startProgram(setting.environment.env);
    ({ browser, page } = await attachToPage(setting.debugPort));
  }

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    setting = await startServiceSetting();
    useSimulatedNetwork(setting.environment);
    await storeSignIn(setting.environment.env, setting.standin);
  });

  after(async () => {
    await killProgram(browser, program);
    await setting?.stop();
  });

  it("a pipe at state.json and a link to /dev/zero at session.json", async () => {
    await run("mkfifo", [join(dataDir(), "state.json")]);
    rmSync(join(dataDir(), "session.json"));
    symlinkSync("/dev/zero", join(dataDir(), "session.json"));

    await start();
    // Both answer at once: state.json as a file that is there but cannot be read (never the
    // default state, which could be saved over it), session.json as no user to show.
    const unreadable = { ok: false, error: "خطای فایل: not a regular file" };
    assert.deepEqual(await callBridge(page, "app_state"), unreadable);
    assert.deepEqual(await callBridge(page, "session"), { ok: true, value: null });
    assert.deepEqual(await callBridge(page, "app_state"), unreadable);
    assert.equal(program.exitCode, null, program.output);
    assert.equal(program.signalCode, null, program.output);

    await killProgram(browser, program);
    rmSync(join(dataDir(), "state.json"), { force: true });
    rmSync(join(dataDir(), "session.json"), { force: true });
  });

  it("the start removes only the new files that a killed run left", async () => {
    const leftovers = [
      `state.${randomUUID()}.json.tmp`,
      `session.${randomUUID()}.json.tmp`,
      `device_id.${randomUUID()}.tmp`,
      `op-${randomUUID()}.${randomUUID()}.json.tmp`,
      // Up to 64 KiB each: on a full disk they would take the room kept for the way back.
      `restore-space.${randomUUID()}.reserve.tmp`,
      `state.json.${randomUUID()}.damaged.tmp`,
    ];
    const kept = ["foo.tmp", "state.json.tmp", `state.${randomUUID().toUpperCase()}.json.tmp`, "notes.txt"];
    for (const name of [...leftovers, ...kept]) {
      writeFileSync(join(dataDir(), name), "{}");
    }
    const folder = `state.${randomUUID()}.json.tmp`;
    mkdirSync(join(dataDir(), folder));

    await start();
    const names = readdirSync(dataDir());
    for (const name of leftovers) {
      assert.ok(!names.includes(name), `${name} is left in ${names}`);
    }
    for (const name of [...kept, folder]) {
      assert.ok(names.includes(name), `${name} is gone from ${names}`);
    }
  });
});
