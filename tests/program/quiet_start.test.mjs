// The real program's output on a start: a newcomer's start through the demo's session script
// (scripts/with-demo-keyring.sh, as scripts/run.sh starts it) shows none of the engine's and the
// desktop's start-up noise, and a developer's logging rules bring the engine's dump back.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";

import { attachToPage, freePort, isolatedEnvironment, killProgram, programPath, repoRoot } from "./program.mjs";

const engineDump = /qt\.webenginecontext|Init Parameters:/;
const noise = [
  ["the engine's start-up dump", engineDump],
  ["the runtime folder warning", /XDG_RUNTIME_DIR/],
  ["the D-Bus daemon's open-file limit warning", /fd limit/],
];

// Starts the command in a process group of its own, so that everything it starts ends with it;
// waits until the program's page is ready, then ends the group and gives the output.
async function outputUntilReady(command, args, env, debugPort, cwd) {
  const child = spawn(command, args, { env, cwd, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const exited = new Promise((resolveExit) => child.on("exit", resolveExit));
  let browser;
  try {
    ({ browser } = await attachToPage(debugPort));
  } finally {
    await killProgram(browser, null);
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
    await exited;
  }
  return output;
}

describe("the program's output on a start", { timeout: 120000 }, () => {
  it("shows none of the start-up noise through the demo's session, without a session bus or runtime folder", async () => {
    const debugPort = await freePort();
    const { root, env } = isolatedEnvironment(debugPort);
    delete env.XDG_RUNTIME_DIR;
    delete env.DBUS_SESSION_BUS_ADDRESS;
    delete env.QT_LOGGING_RULES;
    delete env.QT_LOGGING_CONF;
    // The script keeps the demo's keyring under the working folder's build/native/demo.
    const cwd = join(root, "checkout");
    mkdirSync(cwd);
    try {
      const output = await outputUntilReady(
        "bash",
        [join(repoRoot, "scripts/with-demo-keyring.sh"), programPath],
        env,
        debugPort,
        cwd,
      );
      for (const [what, pattern] of noise) {
        assert.doesNotMatch(output, pattern, `${what} in:\n${output}`);
      }
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });

  it("writes the engine's start-up dump when a developer's logging rules ask for it", async () => {
    const debugPort = await freePort();
    const { root, env } = isolatedEnvironment(debugPort);
    env.QT_LOGGING_RULES = "qt.webenginecontext.info=true";
    try {
      const output = await outputUntilReady(programPath, [], env, debugPort, root);
      assert.match(output, engineDump);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
