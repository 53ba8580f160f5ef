// The real program under Xvfb: the page's zoom against real wheel and key input, the window's ways
// back from hidden and minimised, the page's own window operations, the URL opener's way to the
// desktop's browser and the URL scheme's registration, with stand-ins of the desktop's tools first
// on PATH; the toolkit's options on the command line and starts at the same moment.

import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  activeWindow,
  attachToPage,
  bridgeEvents,
  callBridge,
  clickPointer,
  freePort,
  isolatedEnvironment,
  killProgram,
  mainWindowId,
  pageUrl,
  pressKeys,
  programWindows,
  startProgram,
  turnWheel,
  waitFor,
  windowInfo,
  windowState,
} from "./program.mjs";

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// A link followed by what the toolkit and its web engine would read as their own options: the
// program takes them all as its arguments, so the link opens nothing and neither is steered.
function toolkitOptions(root, enginePort) {
  const sheet = join(root, "sheet.qss");
  writeFileSync(sheet, "* { background: red; }");
  return [
    "veldrix://auth?code=a&state=b",
    "-platform",
    "nonexistent",
    "-platformpluginpath",
    join(root, "plugins"),
    "-style",
    "nonexistent",
    "-reverse",
    "-qwindowgeometry",
    "40x40+0+0",
    "-stylesheet",
    sheet,
    "--webEngineArgs",
    `--remote-debugging-port=${enginePort}`,
  ];
}

// A stand-in for one of the desktop's tools: each run appends its arguments as one line.
function recordingTool(bin, name) {
  const record = join(bin, `${name}.runs`);
  writeFileSync(join(bin, name), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${record}'\n`);
  chmodSync(join(bin, name), 0o755);
  return () => (existsSync(record) ? readFileSync(record, "utf8").split("\n").filter(Boolean) : []);
}

describe("the program's window, tray, opener and URL scheme", { timeout: 180000 }, () => {
  let debugPort;
  let environment;
  let program;
  let browser;
  let page;
  let windowId;
  let browserRuns;
  let mimeRuns;

  const call = (name, args) => callBridge(page, name, args);
  const events = () => bridgeEvents(page);
  const shown = async () => (await windowInfo(windowId)).mapState === "IsViewable";
  const inFront = async () => (await shown()) && (await activeWindow()) === windowId;
  const trayIcon = () =>
    waitFor("the tray icon", async () => (await programWindows()).find((w) => w.width < 64 && w.height < 64));

  async function start(args = []) {
    program = startProgram(environment.env, args);
    ({ browser, page } = await attachToPage(debugPort));
    windowId = await waitFor("the main window", mainWindowId);
  }

  const stop = () => killProgram(browser, program);

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    debugPort = await freePort();
    environment = isolatedEnvironment(debugPort);
    const bin = join(environment.root, "bin");
    mkdirSync(bin);
    browserRuns = recordingTool(bin, "xdg-open");
    mimeRuns = recordingTool(bin, "xdg-mime");
    environment.env.PATH = `${bin}:${environment.env.PATH}`;
    await start();
  });

  after(async () => {
    await stop();
    if (environment) rmSync(environment.root, { recursive: true, force: true });
  });

  it("keeps the page at its size against Ctrl with the wheel and the zoom keys", async () => {
    await page.evaluate(() => {
      window.__testWheels = 0;
      window.__testKeys = [];
      window.addEventListener("wheel", () => window.__testWheels++);
      window.addEventListener("keydown", (e) => window.__testKeys.push(e.key));
    });
    const zoom = () =>
      page.evaluate(() => ({ ratio: window.devicePixelRatio, width: innerWidth, pinch: visualViewport.scale }));
    const unzoomed = { ratio: 1, width: 380, pinch: 1 };
    assert.deepEqual(await zoom(), unzoomed);
    const { x, y } = await windowInfo(windowId);
    const [cx, cy] = [x + 190, y + 300];

    // A plain notch after each zoom attempt: once the page has it, the input before it is handled.
    let wheels = 0;
    for (const notches of [3, 9, -3]) {
      await turnWheel(cx, cy, notches, ["Control_L"]);
      await turnWheel(cx, cy, 1);
      wheels += 1;
      await waitFor("the plain wheel notch", () => page.evaluate((n) => window.__testWheels >= n, wheels));
      await pause(300);
      assert.deepEqual(await zoom(), unzoomed, `Ctrl with ${notches} notches`);
    }

    await clickPointer(cx, cy, 1); // the keys go to the focused page
    const chords = ["Control_L+plus", "Control_L+equal", "Control_L+Shift_L+equal", "Control_L+KP_Add"];
    await pressKeys(...chords, "Control_L+minus", "Control_L+KP_Subtract", "Control_L+0", "a");
    await waitFor("the key presses", () => page.evaluate(() => window.__testKeys.includes("a")));
    await pause(300);
    assert.deepEqual(await zoom(), unzoomed, "zoom keys");
  });

  it("hides and minimises the real window through the page's granted operations", async () => {
    assert.deepEqual(await call("plugin:window|hide"), { ok: true, value: null });
    await waitFor("the window to hide", async () => (await windowInfo(windowId)).mapState === "IsUnMapped");
    assert.deepEqual(await call("plugin:window|show"), { ok: true, value: null });
    await waitFor("the window to show", shown);

    assert.deepEqual(await call("plugin:window|minimize"), { ok: true, value: null });
    await waitFor("the window to minimise", async () => (await windowState(windowId)) === "Iconic");
    assert.equal(program.exitCode, null);
  });

  it("restores the minimised window, shown and focused, through the tray menu's open", async () => {
    assert.equal(await windowState(windowId), "Iconic");
    const focus = await call("plugin:event|listen", { event: "window-focused", target: { kind: "Any" }, handler: 1 });
    const icon = await trayIcon();
    const before = new Set((await programWindows()).map((w) => w.id));
    await clickPointer(icon.x + Math.round(icon.width / 2), icon.y + Math.round(icon.height / 2), 3);
    const menu = await waitFor("the tray menu", async () => (await programWindows()).find((w) => !before.has(w.id)));
    // Two items, "open" above "quit".
    await clickPointer(menu.x + Math.round(menu.width / 2), menu.y + Math.round(menu.height / 4), 1);
    await waitFor("the window in front", inFront);
    assert.equal(await windowState(windowId), "Normal");
    await waitFor("the focus event", async () =>
      (await events()).some((e) => e.name === "window-focused" && e.listenerId === focus.value),
    );
  });

  it("brings the hidden window forward on a second start without arguments, announcing no URL", async () => {
    const opened = await call("plugin:event|listen", {
      event: "deep-link-opened",
      target: { kind: "Any" },
      handler: 2,
    });
    assert.equal(opened.ok, true);
    await call("plugin:window|hide");
    await waitFor("the window to hide", async () => !(await shown()));

    const second = startProgram(environment.env);
    assert.deepEqual(await second.exited, { code: 0, signal: null }, second.output);
    await waitFor("the window in front", inFront);
    await pause(300);
    assert.deepEqual(
      (await events()).filter((e) => e.name === "deep-link-opened"),
      [],
    );
  });

  it("takes the toolkit's options on a second start's command line as its own arguments", async () => {
    await call("plugin:window|hide");
    await waitFor("the window to hide", async () => !(await shown()));

    const second = startProgram(environment.env, toolkitOptions(environment.root, await freePort()));
    assert.deepEqual(await second.exited, { code: 0, signal: null }, second.output);
    await waitFor("the window in front", inFront);
    await pause(300);
    assert.deepEqual(
      (await events()).filter((e) => e.name === "deep-link-opened"),
      [],
    );
  });

  it("hands the page's own URLs and the links the user clicks to the desktop's browser", async () => {
    assert.deepEqual(await call("plugin:opener|open_url", { url: "https://example.com/opened" }), {
      ok: true,
      value: null,
    });
    await page.evaluate(() => {
      const links = [
        ["file:///etc/passwd", ""],
        ["https://example.com/followed?a=1&b=2", ""],
        ["mailto:support@example.com", "_blank"],
      ];
      links.forEach(([href, target], index) => {
        const link = document.createElement("a");
        link.href = href;
        link.target = target;
        link.textContent = "link";
        link.style.cssText = `position:fixed;left:100px;top:${200 + index * 60}px;width:180px;height:40px;display:block;z-index:2147483647;background:#fff`;
        link.id = `test-link-${index}`;
        document.body.append(link);
      });
    });
    const { x, y } = await windowInfo(windowId);
    for (const index of [0, 1, 2]) {
      await clickPointer(x + 190, y + 220 + index * 60, 1);
    }
    const expected = ["https://example.com/opened", "https://example.com/followed?a=1&b=2", "mailto:support@example.com"];
    await waitFor("the browser's three runs", () => browserRuns().length >= 3);
    await pause(300);
    assert.deepEqual(browserRuns(), expected, "the file URL is refused by the opener's check");
    assert.equal(page.url(), pageUrl, "the page stays where it is");
    await page.evaluate(() => document.querySelectorAll("[id^=test-link-]").forEach((link) => link.remove()));
  });

  it("registers the URL scheme on the first start, and runs no tool for it again on a restart", async () => {
    const entry = join(environment.env.XDG_DATA_HOME, "applications/veldrix-url-handler.desktop");
    await waitFor("the registration", () => mimeRuns().length === 1 && existsSync(entry));
    assert.deepEqual(mimeRuns(), ["default veldrix-url-handler.desktop x-scheme-handler/veldrix"]);
    const written = readFileSync(entry, "utf8");
    assert.match(written, /^MimeType=x-scheme-handler\/veldrix;$/m);

    await stop();
    await start();
    await pause(1000);
    assert.deepEqual(mimeRuns(), ["default veldrix-url-handler.desktop x-scheme-handler/veldrix"]);
    assert.equal(readFileSync(entry, "utf8"), written);
  });

  it("runs as always when started with a link followed by the toolkit's options", async () => {
    const enginePort = await freePort();
    await stop();
    await start(toolkitOptions(environment.root, enginePort));
    assert.deepEqual(await windowInfo(windowId).then(({ width, height }) => ({ width, height })), {
      width: 380,
      height: 600,
    });
    // The engine is running with the page, so a port it took from the command line would be open.
    await assert.rejects(fetch(`http://127.0.0.1:${enginePort}/json/version`));
    assert.equal(program.exitCode, null);
  });
});

describe("starts at the same moment", { timeout: 120000 }, () => {
  it("leave one running instance; the others hand over and end with 0", async () => {
    const environment = isolatedEnvironment(await freePort());
    const starts = Array.from({ length: 6 }, () => startProgram(environment.env));
    try {
      const ended = [];
      starts.forEach((start) => start.exited.then((exit) => ended.push({ start, exit })));
      await waitFor("all but one start to end", () => ended.length >= starts.length - 1);
      await waitFor("the main window", mainWindowId);
      await pause(500);
      assert.equal(ended.length, starts.length - 1, "exactly one instance runs");
      for (const { start, exit } of ended) {
        assert.deepEqual(exit, { code: 0, signal: null }, start.output);
      }
    } finally {
      await Promise.all(starts.map((start) => killProgram(undefined, start)));
      rmSync(environment.root, { recursive: true, force: true });
    }
  });
});
