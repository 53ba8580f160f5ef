// Benchmark, not a test: the CPU time of the whole process tree (the program and its engine
// processes) while the window is hidden by the page's close button, signed in and connected, with
// no debugging client attached. Run it through scripts/bench/hidden-cpu.sh, which gives it an X
// display without a window manager.
//
//   node tests/program/hidden_cpu.mjs [SECONDS (90)] [SETTLE_SECONDS (5)]
//
// VELDRIX_PROGRAM names another build of the program. Prints the tree's CPU time as a share of
// one core and each thread's part, threads of the same name and process kind together.

import { readFileSync, readdirSync } from "node:fs";
import puppeteer from "puppeteer-core";

import {
  clickOnPage,
  killProgram,
  mainWindowId,
  pageUrl,
  startProgram,
  startServiceSetting,
  storeSignIn,
  useSimulatedNetwork,
  waitFor,
  windowInfo,
} from "./program.mjs";

const seconds = Number(process.argv[2] ?? 90);
const settleSeconds = Number(process.argv[3] ?? 5);
const CLK_TCK = 100; // USER_HZ
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function readStat(path) {
  try {
    const text = readFileSync(path, "utf8");
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    const name = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
    return { name, ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
  } catch {
    return null;
  }
}

function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readStat(`/proc/${entry}/stat`);
    if (stat) children.set(stat.ppid, [...(children.get(stat.ppid) ?? []), Number(entry)]);
  }
  const tree = [];
  for (const queue = [root]; queue.length; ) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// CPU ticks of every thread of the tree now, by "pid/tid", with the process kind and thread name.
function threadTicks(root) {
  const threads = new Map();
  for (const pid of processTree(root)) {
    let kind = "main";
    let tids = [];
    try {
      kind = readFileSync(`/proc/${pid}/cmdline`, "utf8").match(/--type=([a-z-]+)/)?.[1] ?? "main";
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {}
    for (const tid of tids) {
      const stat = readStat(`/proc/${pid}/task/${tid}/stat`);
      if (stat) threads.set(`${pid}/${tid}`, { name: `${kind}: ${stat.name}`, ticks: stat.ticks });
    }
  }
  return threads;
}

const setting = await startServiceSetting();
useSimulatedNetwork(setting.environment);
await storeSignIn(setting.environment.env, setting.standin);
const program = startProgram(setting.environment.env);
let browser;
try {
  browser = await waitFor("the remote-debugging port", () =>
    puppeteer.connect({ browserURL: `http://127.0.0.1:${setting.debugPort}`, defaultViewport: null }),
  );
  const page = await waitFor("the page", async () => (await browser.pages()).find((p) => p.url() === pageUrl));
  // Clicked as a user clicks, with the X server's pointer.
  await clickOnPage(page, 'button[aria-label="وصل شدن"]:not([disabled])');
  await waitFor("the connection", () => page.$('button[aria-label="قطع اتصال"]:not([disabled])'), { timeoutMs: 60000 });
  const windowId = await waitFor("the main window", mainWindowId);
  await clickOnPage(page, 'button[aria-label="بستن برنامه"]');
  await waitFor("the window to hide", async () => (await windowInfo(windowId)).mapState === "IsUnMapped");
  // An attached debugging client makes the engine work on its own account.
  await browser.disconnect();
  browser = undefined;
  await pause(settleSeconds * 1000);

  const before = threadTicks(program.pid);
  const startedAt = Date.now();
  await pause(seconds * 1000);
  const after = threadTicks(program.pid);
  const elapsed = (Date.now() - startedAt) / 1000;
  if (program.exitCode !== null) throw new Error(`the program ended: ${program.output}`);

  let total = 0;
  const byName = new Map();
  for (const [key, { name, ticks }] of after) {
    const spent = ticks - (before.get(key)?.ticks ?? 0);
    total += spent;
    byName.set(name, (byName.get(name) ?? 0) + spent);
  }
  const cpuSeconds = total / CLK_TCK;
  console.log(
    `hidden-cpu: ${cpuSeconds.toFixed(2)} CPU s in ${elapsed.toFixed(1)} s = ` +
      `${((100 * cpuSeconds) / elapsed).toFixed(3)} % of one core (whole tree, ${settleSeconds} s after hiding)`,
  );
  for (const [name, ticks] of [...byName].filter(([, t]) => t > 0).sort((a, b) => b[1] - a[1])) {
    console.log(`  ${name.padEnd(36)} ${String((ticks * 1000) / CLK_TCK).padStart(6)} ms`);
  }
} finally {
  await killProgram(browser, program);
  await setting.stop();
}
