// The way back needs no free space: the real program keeps its data folder on a small tmpfs, in a
// mount namespace of its own (scripts/with-private-mounts.sh) that the test reaches through
// /proc/<pid>/root. Connected, the disk is filled to its last byte; a disconnect still gives the
// simulated Ethernet adapter its own setting back, also when state.json was damaged meanwhile.

import assert from "node:assert/strict";
import {
  closeSync,
  openSync,
  readFileSync,
  rmSync,
  statfsSync,
  truncateSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  callBridge,
  dataFolder,
  killProgram,
  repoRoot,
  serviceServers as SERVICE_SERVERS,
  simulatedEthernet,
  simulatedEthernetServers,
  signedInOnSimulatedNetwork,
  simulatedNetwork as NETWORK,
  startProgram,
} from "./program.mjs";

// Mounts the small disk over the data folder ($1), with the files already there (session.json),
// then becomes the program.
const onSmallDisk = [
  join(repoRoot, "scripts/with-private-mounts.sh"),
  "sh",
  "-c",
  `set -e
   data=$1; shift
   keep=$(mktemp -d)
   cp -a "$data/." "$keep/"
   mount -t tmpfs -o size=1m,mode=0700 tmpfs "$data"
   cp -a "$keep/." "$data/"
   rm -rf "$keep"
   exec "$@"`,
  "sh",
];

// Writes a new file until the disk refuses the next byte.
function fillToTheLastByte(folder) {
  const file = openSync(join(folder, "filler"), "wx");
  const bytes = Buffer.alloc(64 * 1024, "x");
  try {
    for (const size of [bytes.length, 1]) {
      assert.throws(
        () => {
          for (;;) writeSync(file, bytes, 0, size);
        },
        { code: "ENOSPC" },
      );
    }
  } finally {
    closeSync(file);
  }
  assert.equal(statfsSync(folder).bavail, 0);
}

describe("the way back on a disk without a free byte", { timeout: 120000 }, () => {
  let setting;
  let environment;
  let networkFile;
  let program;
  let browser;
  let page;

  const call = (name, args = {}) => callBridge(page, name, args);
  // The data folder as the program sees it, on its small disk.
  const onDisk = (name) => join(`/proc/${program.pid}/root`, dataFolder(environment.env), name);

  before(async () => {
    ({ setting, environment, networkFile } = await signedInOnSimulatedNetwork());
    program = startProgram(environment.env, [], [...onSmallDisk, dataFolder(environment.env)]);
    ({ browser, page } = await attachToPage(setting.debugPort));
  });

  after(async () => {
    await killProgram(browser, program);
    await setting?.stop();
  });

  it("disconnect puts the previous setting back", async () => {
    const connected = await call("connect", { ip: null, previousIps: [] });
    assert.equal(connected.ok, true, JSON.stringify(connected));
    assert.equal(simulatedEthernetServers(networkFile), SERVICE_SERVERS.join(","));

    fillToTheLastByte(onDisk(""));

    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.deepEqual(JSON.parse(readFileSync(networkFile, "utf8")), NETWORK);
    assert.deepEqual(await call("app_state"), {
      ok: true,
      value: { connected: false, applied_adapter: null, servers: [] },
    });
  });

  // The record is in the damaged bytes, so the way back takes the service's servers off as it does
  // without one: the adapter was automatic before the connect, and is again.
  it("a damaged state.json on a full disk: disconnect still puts the setting back and keeps the bytes", async () => {
    rmSync(onDisk("filler"), { force: true });
    const automatic = structuredClone(NETWORK);
    automatic.adapters.find((a) => a.guid === simulatedEthernet).name_servers = null;
    writeFileSync(networkFile, `${JSON.stringify(automatic, null, 2)}\n`);
    const connected = await call("connect", { ip: null, previousIps: [] });
    assert.equal(connected.ok, true, JSON.stringify(connected));
    assert.equal(simulatedEthernetServers(networkFile), SERVICE_SERVERS.join(","));

    fillToTheLastByte(onDisk(""));
    // Cut in half where it lies, which takes no room.
    const whole = readFileSync(onDisk("state.json"));
    const damaged = whole.subarray(0, Math.floor(whole.length / 2));
    truncateSync(onDisk("state.json"), damaged.length);

    assert.deepEqual(await call("disconnect"), { ok: true, value: null });
    assert.deepEqual(JSON.parse(readFileSync(networkFile, "utf8")), automatic);
    assert.deepEqual(readFileSync(onDisk("state.json.damaged")), damaged);
    assert.deepEqual(await call("app_state"), {
      ok: true,
      value: { connected: false, applied_adapter: null, servers: [] },
    });
  });
});
