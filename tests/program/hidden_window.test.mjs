// The real program with its window hidden to the tray: the page knows it is hidden, and its timers
// (the connection watchdog's among them) still fire; shown again, the window shows the page as
// before. The window waits for the view's last frames before it hides: shown again meanwhile, it
// stays shown with its page.

import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  callBridge,
  freePort,
  isolatedEnvironment,
  killProgram,
  mainWindowId,
  requestClose,
  startProgram,
  waitFor,
  windowInfo,
  windowPixels,
} from "./program.mjs";

describe("the program with its window hidden", { timeout: 120000 }, () => {
  let environment;
  let program;
  let browser;
  let page;
  let windowId;
  let drawn; // what the screen showed in the window's place before it was hidden

  const mapState = async () => (await windowInfo(windowId)).mapState;

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    const debugPort = await freePort();
    environment = isolatedEnvironment(debugPort);
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(debugPort));
  });

  after(async () => {
    await killProgram(browser, program);
    if (environment) rmSync(environment.root, { recursive: true, force: true });
  });

  it("tells the page it is hidden and keeps running the page's timers", async () => {
    await page.evaluate(() => {
      window.__testTicks = 0;
      setInterval(() => window.__testTicks++, 200);
    });
    // A still picture over the whole page: what the screen shows then does not move with the
    // page's own animations or screens.
    await page.evaluate(() => {
      const cover = document.createElement("div");
      cover.style.cssText =
        "position: fixed; inset: 0; z-index: 2147483647; background: repeating-linear-gradient(45deg, #c33 0 12px, #33c 12px 24px)";
      document.body.append(cover);
    });
    windowId = await waitFor("the main window", mainWindowId);
    drawn = await waitFor("the page at rest", async () => {
      const first = await windowPixels(windowId);
      await new Promise((r) => setTimeout(r, 300));
      return first === (await windowPixels(windowId)) && first;
    });
    await requestClose(windowId);
    await waitFor("the window to hide", async () => (await mapState()) === "IsUnMapped");
    await waitFor("the page to know it is hidden", () => page.evaluate(() => document.visibilityState === "hidden"));

    const hiddenAt = await page.evaluate(() => window.__testTicks);
    await waitFor("the page's timer to fire while hidden", () =>
      page.evaluate((since) => document.hidden && window.__testTicks >= since + 2, hiddenAt),
    );
  });

  it("shows the page as before when shown again", async () => {
    assert.deepEqual(await callBridge(page, "plugin:window|show"), { ok: true, value: null });
    await waitFor("the window to show", async () => (await mapState()) === "IsViewable");
    await waitFor("the page to know it is shown", () => page.evaluate(() => document.visibilityState === "visible"));
    await waitFor("the page drawn again", async () => (await windowPixels(windowId)) === drawn);
  });

  it("stays shown with its page when shown again while it waits to hide", async () => {
    // Both calls leave the page in one go: the show arrives while the window still waits.
    const replies = await page.evaluate(() =>
      Promise.all(
        ["plugin:window|hide", "plugin:window|show"].map(
          (name) => new Promise((resolve) => window.__testBridge.call(name, {}, (text) => resolve(JSON.parse(text)))),
        ),
      ),
    );
    assert.deepEqual(replies, [
      { ok: true, value: null },
      { ok: true, value: null },
    ]);
    // Longer than the window ever waits before it hides.
    await new Promise((r) => setTimeout(r, 2000));
    assert.equal(await mapState(), "IsViewable");
    assert.equal(await page.evaluate(() => document.visibilityState), "visible");
    assert.equal(await windowPixels(windowId), drawn);
  });
});
