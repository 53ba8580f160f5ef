// The real program under Xvfb, driven over its web engine's remote-debugging port.

import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import puppeteer from "puppeteer-core";

import {
  artifactsDir,
  attachToPage,
  bridgeEvents,
  callBridge,
  clickPointer,
  dragPointer,
  freePort,
  inputFocus,
  isolatedEnvironment,
  mainWindowId,
  programWindows,
  requestClose,
  screenSize,
  startProgram,
  waitFor,
  windowInfo,
  windowProperty,
} from "./program.mjs";

const PAGE_URL = "veldrix-app://localhost/index.html";
const IDENTIFIER = "com.bramblewort.veldrix";

describe("the program", { timeout: 180000 }, () => {
  let debugPort;
  let environment;
  let program;
  let browser;
  let page;
  let windowId;

  const call = (name, args) => callBridge(page, name, args);
  const events = () => bridgeEvents(page);
  const mapState = async () => (await windowInfo(windowId)).mapState;
  // The tray icon: the program's small window inside the tray.
  const trayIcon = () =>
    waitFor("the tray icon", async () => (await programWindows()).find((w) => w.width < 64 && w.height < 64));
  const clickCentre = (w, button) => clickPointer(w.x + Math.round(w.width / 2), w.y + Math.round(w.height / 2), button);

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    debugPort = await freePort();
    environment = isolatedEnvironment(debugPort);
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(debugPort));
    windowId = await waitFor("the main window", mainWindowId);
  });

  after(async () => {
    await browser?.disconnect().catch(() => undefined);
    program?.kill("SIGKILL");
    if (environment) rmSync(environment.root, { recursive: true, force: true });
  });

  it("shows window main frameless, transparent, 380 by 600, centred and fixed in size", async () => {
    const info = await windowInfo(windowId);
    const screen = await screenSize();
    assert.equal(info.mapState, "IsViewable");
    assert.deepEqual([info.width, info.height], [380, 600]);
    assert.deepEqual([info.x, info.y], [(screen.width - 380) / 2, (screen.height - 600) / 2]);
    assert.equal(info.depth, 32, "a transparent window has an alpha channel");
    // Motif hints: flags bit 1 (decorations given), decorations 0.
    assert.match(await windowProperty(windowId, "_MOTIF_WM_HINTS"), /= 0x\d+, 0x\d+, 0x0,/);
    const sizeHints = await windowProperty(windowId, "WM_NORMAL_HINTS");
    assert.match(sizeHints, /minimum size: 380 by 600/);
    assert.match(sizeHints, /maximum size: 380 by 600/);
    assert.equal(await windowProperty(windowId, "WM_NAME"), 'WM_NAME(STRING) = "Veldrix"');
  });

  it("moves the window by its drag region, and not by the no-drag parts or the rest", async () => {
    await page.evaluate(() => {
      const bar = document.createElement("div");
      bar.id = "test-drag-bar";
      bar.className = "app-drag";
      bar.style.cssText = "position:fixed;top:0;left:0;width:380px;height:60px;z-index:2147483647";
      const control = document.createElement("div");
      control.className = "app-no-drag";
      control.style.cssText = "position:absolute;top:0;right:0;width:100px;height:60px";
      bar.append(control);
      document.body.append(bar);
    });
    const place = async () => {
      const { x, y } = await windowInfo(windowId);
      return { x, y };
    };
    const start = await place();
    await dragPointer(start.x + 330, start.y + 30, 40, 40); // on the no-drag control
    await dragPointer(start.x + 190, start.y + 300, 40, 40); // on the page below the bar
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await place(), start);

    await dragPointer(start.x + 100, start.y + 30, 50, 30);
    await waitFor("the window to move", async () => {
      const now = await place();
      return now.x === start.x + 50 && now.y === start.y + 30;
    });
    await page.evaluate(() => document.getElementById("test-drag-bar").remove());
  });

  it("leaves a right click to the page, which shows no built-in menu", async () => {
    await page.evaluate(() => {
      window.__testContextMenus = 0;
      window.addEventListener("contextmenu", () => window.__testContextMenus++);
    });
    const before = new Set((await programWindows()).map((w) => w.id));
    const { x, y } = await windowInfo(windowId);
    await clickPointer(x + 190, y + 400, 3);
    await waitFor("the page's contextmenu event", () => page.evaluate(() => window.__testContextMenus === 1));
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(
      (await programWindows()).filter((w) => !before.has(w.id)),
      [],
      "no menu window opens",
    );
  });

  it("loads the page from the embedded assets and the page signals ready", async () => {
    assert.equal(page.url(), PAGE_URL);
    const view = await page.evaluate(() => ({
      width: window.innerWidth,
      height: window.innerHeight,
      scripts: [...document.scripts].map((s) => s.src),
      styles: [...document.styleSheets].map((s) => s.href),
      root: document.getElementById("root")?.childElementCount ?? 0,
    }));
    assert.deepEqual([view.width, view.height], [380, 600]);
    assert.ok(view.scripts.some((src) => src.startsWith("veldrix-app://localhost/assets/")), view.scripts.join());
    assert.ok(view.styles.some((href) => href?.startsWith("veldrix-app://localhost/assets/")), view.styles.join());
    assert.ok(view.root > 0, "the page's root has mounted");

    mkdirSync(artifactsDir, { recursive: true });
    await page.screenshot({ path: join(artifactsDir, "main-window.png") });
  });

  it("serves Qt's qwebchannel.js and answers an unknown page address with the markup", async () => {
    const fetched = await page.evaluate(() => {
      const get = (path) => {
        const request = new XMLHttpRequest();
        request.open("GET", path, false);
        request.send();
        return { status: request.status, type: request.getResponseHeader("content-type"), body: request.responseText };
      };
      return { channel: get("/qwebchannel.js"), screen: get("/settings") };
    });
    assert.equal(fetched.channel.status, 200);
    assert.match(fetched.channel.type, /^text\/javascript/);
    assert.match(fetched.channel.body, /QWebChannel/);
    assert.match(fetched.screen.type, /^text\/html/);
    assert.match(fetched.screen.body, /<div id="root">/);
  });

  it("runs granted shell operations and refuses every other one by the grant", async () => {
    assert.deepEqual(await call("plugin:window|close"), {
      ok: false,
      error: "Command plugin:window|close not allowed by ACL",
    });
    assert.deepEqual(await call("plugin:app|exit", { code: 0 }), {
      ok: false,
      error: "Command plugin:app|exit not allowed by ACL",
    });
    assert.deepEqual(await call("plugin:opener|open_url", { url: "file:///etc/passwd" }), {
      ok: false,
      error: "Not allowed to open url file:///etc/passwd",
    });
    assert.deepEqual(await call("plugin:app|version"), { ok: true, value: "1.0.14" });
    assert.deepEqual(await call("plugin:app|identifier"), { ok: true, value: IDENTIFIER });
    assert.deepEqual(await call("Status"), { ok: false, error: "Command Status not found" });
  });

  it("starts at logon through an XDG autostart entry without arguments", async () => {
    assert.deepEqual(await call("plugin:autostart|is_enabled"), { ok: true, value: false });
    assert.deepEqual(await call("plugin:autostart|enable"), { ok: true, value: null });
    assert.deepEqual(await call("plugin:autostart|is_enabled"), { ok: true, value: true });
    const entry = readFileSync(join(environment.env.XDG_CONFIG_HOME, "autostart/Veldrix.desktop"), "utf8");
    assert.match(entry, /^Exec="[^"]*\/veldrix"$/m);
    assert.deepEqual(await call("plugin:autostart|disable"), { ok: true, value: null });
    assert.deepEqual(await call("plugin:autostart|is_enabled"), { ok: true, value: false });
  });

  it("registers the veldrix URL scheme for the user", async () => {
    // Registration runs beside the start-up, on a thread of its own.
    const entry = await waitFor("the URL handler entry", () =>
      readFileSync(join(environment.env.XDG_DATA_HOME, "applications/veldrix-url-handler.desktop"), "utf8"),
    );
    assert.match(entry, /^MimeType=x-scheme-handler\/veldrix;$/m);
    assert.match(entry, /^Exec="[^"]*\/veldrix" %u$/m);
  });

  it("hides the window on a close request and keeps running", async () => {
    await requestClose(windowId);
    await waitFor("the window to hide", async () => (await windowInfo(windowId)).mapState === "IsUnMapped");
    assert.equal(program.exitCode, null, "the program still runs");
    assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), "true");
  });

  it("takes a second start's veldrix: URL to the sign-in, never to the page, then brings the window forward", async () => {
    const opened = await call("plugin:event|listen", { event: "deep-link-opened", target: { kind: "Any" }, handler: 1 });
    assert.equal(opened.ok, true);
    const refusal = await call("plugin:event|listen", { event: "auth-error", target: { kind: "Any" }, handler: 2 });
    const focus = await call("plugin:event|listen", { event: "window-focused", target: { kind: "Any" }, handler: 3 });
    const hasFocus = async () => (await inputFocus()).includes(windowId);

    // The focus leaves the hidden window at once, but Qt takes a focus-out that a focus-in of the
    // same window follows within 100 ms as no change at all: no activation change, so no event. A
    // user's second start comes later than that; the pause leaves a busy program's event loop time
    // to take the focus-out in.
    await waitFor("the focus to leave the hidden window", async () => !(await hasFocus()));
    await new Promise((r) => setTimeout(r, 1000));

    // No sign-in is pending in this program, so the callback is refused.
    const second = startProgram(environment.env, ["veldrix://auth?code=abc&state=xyz"]);
    const { code } = await second.exited;
    assert.equal(code, 0, second.output);

    const refused = await waitFor("the auth-error event", async () =>
      (await events()).find((e) => e.name === "auth-error" && e.listenerId === refusal.value),
    );
    assert.deepEqual(refused, { name: "auth-error", payload: "درخواست ورود معتبر نیست", listenerId: refusal.value });
    await waitFor("the window to come forward", async () => (await windowInfo(windowId)).mapState === "IsViewable");
    await waitFor("the window to have the focus", hasFocus);
    const focused = await waitFor("the focus event", async () =>
      (await events()).find((e) => e.name === "window-focused" && e.listenerId === focus.value),
    );
    assert.deepEqual(focused, { name: "window-focused", payload: null, listenerId: focus.value });
    const seen = await events();
    assert.deepEqual(seen.filter((e) => e.name === "deep-link-opened"), []);
    assert.ok(!JSON.stringify(seen).includes("code=abc"), "the callback address reached the page");
  });

  it("brings the hidden window forward on a left click of the tray icon", async () => {
    await requestClose(windowId);
    await waitFor("the window to hide", async () => (await mapState()) === "IsUnMapped");
    await clickCentre(await trayIcon(), 1);
    await waitFor("the window to come forward", async () => (await mapState()) === "IsViewable");
  });

  // Just before the restart: the program brings its window forward for this start whenever it takes
  // it in, which may come after the pause and would undo a later hide.
  it("announces nothing for a second start with more than the URL", async () => {
    const before = (await events()).length;
    const second = startProgram(environment.env, ["veldrix://auth?code=a&state=b", "extra"]);
    assert.equal((await second.exited).code, 0);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal((await events()).length, before);
  });

  it("keeps the page's local storage across a restart", async () => {
    await page.evaluate(() => localStorage.setItem("veldrix:ip-visible", "false"));
    // The engine writes local storage to disk a few seconds later; wait until it is there.
    const storage = join(environment.env.XDG_DATA_HOME, IDENTIFIER, "webview/Local Storage/leveldb");
    await waitFor("local storage on disk", () =>
      readdirSync(storage).some((file) => readFileSync(join(storage, file)).includes("veldrix:ip-visible")),
    );
    await browser.disconnect();
    program.kill("SIGKILL");
    await program.exited;

    program = startProgram(environment.env);
    browser = await waitFor("the remote-debugging port again", () =>
      puppeteer.connect({ browserURL: `http://127.0.0.1:${debugPort}`, defaultViewport: null }),
    );
    page = await waitFor("the page again", async () => (await browser.pages()).find((p) => p.url() === PAGE_URL));
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    windowId = await waitFor("the main window again", mainWindowId);
    assert.equal(await page.evaluate(() => localStorage.getItem("veldrix:ip-visible")), "false");
  });

  it("writes its log lines to Veldrix.log in the log folder named after the identifier", async () => {
    await page.evaluate(() => {
      const request = new XMLHttpRequest();
      request.open("GET", "/no-such-screen", false);
      request.send();
    });
    const log = readFileSync(join(environment.env.XDG_DATA_HOME, IDENTIFIER, "logs/Veldrix.log"), "utf8");
    assert.match(log, /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[veldrix_lib::shell\]\[DEBUG\] .*no-such-screen/m);
  });

  it("runs as the elevated helper for a helper command line, before anything of the application", async () => {
    // Without a display the application could not start at all; the helper needs none.
    const { DISPLAY, ...headless } = environment.env;
    const request = join(environment.root, "op-missing.json");
    const helper = startProgram(headless, ["--apply-dns", request, "--nonce", "n1", "--sha256", "0".repeat(64)]);
    const { code } = await helper.exited;
    assert.equal(code, 2, `a request that is not there is refused with 2: ${helper.output}`);
    assert.equal(helper.output, "", "no log line and no window");
  });

  it("ends at once with exit code 0 through the tray menu's quit", async () => {
    const icon = await trayIcon();
    const before = new Set((await programWindows()).map((w) => w.id));
    await clickCentre(icon, 3);
    const menu = await waitFor("the tray menu", async () => (await programWindows()).find((w) => !before.has(w.id)));
    // Two items, "open" above "quit".
    await clickPointer(menu.x + Math.round(menu.width / 2), menu.y + Math.round((menu.height * 3) / 4), 1);
    const ended = await Promise.race([program.exited, new Promise((r) => setTimeout(() => r("still running"), 10000))]);
    assert.deepEqual(ended, { code: 0, signal: null });
  });
});
