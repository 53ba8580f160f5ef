import { describe, expect, it } from "vitest";
import type { FakeHost } from "../src/testing/fakeHost";
import { USER, appState, sampleStatus } from "../src/testing/samples";
import { pageHarness } from "./harness";
import { readAlpha } from "./png";

const WRITE = "plugin:clipboard-manager|write_text";

const harness = pageHarness();
const { open, screenshot } = harness;

const SIGNED_IN = {
  session: { value: USER },
  app_state: { value: appState(false) },
  status: { value: sampleStatus() },
  check_update: { value: null },
  take_recovery_notice: { value: null },
};

/** The fonts Chromium really drew the text of each matching element with. */
async function fontsDrawn(selector: string): Promise<string[][]> {
  const page = harness.page;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument");
  const { nodeIds } = await cdp.send("DOM.querySelectorAll", { nodeId: root.nodeId, selector });
  const drawn = [];
  for (const nodeId of nodeIds) {
    const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
    drawn.push(fonts.map((font) => `${font.familyName}${font.isCustomFont ? " (page)" : ""}`));
  }
  await cdp.detach();
  return drawn;
}

describe("the production page", () => {
  it("loads from its own origin alone, in Persian, right to left, and signals ready", async () => {
    const page = await open("/", { answers: SIGNED_IN });
    expect(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir])).toEqual([
      "fa",
      "rtl",
    ]);
    expect(await page.title()).toBe("Veldrix");
    await expect.poll(() => page.locator(".app-shell > header.app-drag").count()).toBe(1);
    expect(harness.requests).toEqual(
      expect.arrayContaining(["/", "/assets/index.js", "/assets/index.css", "/assets/veldrix.png"]),
    );
  });

  it("draws a rounded dark frame and paints nothing outside its corners", async () => {
    const page = await open("/", { answers: SIGNED_IN });
    await page.getByRole("img", { name: "لوگوی Veldrix" }).waitFor();
    const shot = readAlpha(await screenshot("frame"));
    expect([shot.width, shot.height]).toEqual([380, 600]);
    for (const [x, y] of [[0, 0], [2, 2], [379, 0], [377, 2], [0, 599], [379, 599]]) {
      expect(shot.alpha(x, y), `alpha at ${x},${y}`).toBe(0);
    }
    for (const [x, y] of [[190, 0], [190, 300], [0, 300], [379, 300], [190, 599]]) {
      expect(shot.alpha(x, y), `alpha at ${x},${y}`).toBe(255);
    }
    const frame = await page.locator(".app-shell").evaluate((element) => {
      const style = getComputedStyle(element);
      return [style.borderTopLeftRadius, style.backgroundColor, style.overflow];
    });
    expect(frame).toEqual(["20px", "rgb(10, 14, 13)", "hidden"]);
  });
});

describe("the fixture page", () => {
  it("shows a banner of each tone, drawn in the bundled font", async () => {
    const page = await open("/fixture/", { answers: { [WRITE]: { value: null } } });
    expect(await page.getByRole("status").count()).toBe(3);
    await screenshot("banners");
    const drawn = await fontsDrawn("[role=status] p");
    expect(drawn).toHaveLength(3);
    for (const fonts of drawn) expect(fonts).toEqual(["Vazirmatn (page)"]);
    expect(harness.requests.filter((path) => path.endsWith(".woff2")).length).toBeGreaterThan(0);
  });

  it("opens its own menu on a text field and copies through the host", async () => {
    const page = await open("/fixture/", { answers: { [WRITE]: { value: null } } });
    const field = page.getByRole("textbox");
    await field.click({ button: "right", position: { x: 60, y: 10 } });
    await expect.poll(() => page.getByRole("menu").count()).toBe(1);
    await screenshot("context-menu");

    await page.getByRole("menuitem", { name: "کپی" }).click();
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    const calls = await page.evaluate(() => (window.__VELDRIX_HOST__ as FakeHost).calls);
    expect(calls).toEqual([{ name: WRITE, args: { text: "۱۸۵.۵۵.۲۲۵.۲۵ نشانی" } }]);
  });

  it("suppresses the web view's menu and shows none outside text fields", async () => {
    const page = await open("/fixture/", { answers: { [WRITE]: { value: null } } });
    const banner = page.getByRole("status").first();
    await banner.click({ button: "right" });
    expect(await page.getByRole("menu").count()).toBe(0);
    const notPrevented = await banner.evaluate((element) =>
      element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true })),
    );
    expect(notPrevented).toBe(false);
  });

  it("lets the pointer select text only inside text fields", async () => {
    const page = await open("/fixture/", { answers: { [WRITE]: { value: null } } });
    await page.getByRole("status").first().locator("p").dblclick();
    expect(await page.evaluate(() => getSelection()?.toString())).toBe("");
    const field = page.getByRole("textbox");
    await field.dblclick({ position: { x: 30, y: 10 } });
    const [start, end] = await field.evaluate((input: HTMLInputElement) => [input.selectionStart, input.selectionEnd]);
    expect(end! - start!).toBeGreaterThan(0);
  });

  it("outlines keyboard focus in green, and not a pointer's", async () => {
    const page = await open("/fixture/", { answers: { [WRITE]: { value: null } } });
    const outline = () =>
      page.evaluate(() => {
        const focused = document.activeElement!;
        const style = getComputedStyle(focused);
        return {
          visible: focused.matches(":focus-visible"),
          outline: `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`,
          offset: style.outlineOffset,
        };
      });
    await page.getByRole("button", { name: "بستن" }).first().click();
    expect(await outline()).toMatchObject({ visible: false, outline: expect.stringMatching(/^none /) });

    await page.keyboard.press("Tab");
    expect(await outline()).toEqual({ visible: true, outline: "solid 2px rgba(52, 211, 153, 0.65)", offset: "2px" });
  });

  it("keeps the page from scrolling sideways or bouncing", async () => {
    const page = await open("/fixture/", { answers: { [WRITE]: { value: null } } });
    const body = await page.evaluate(() => {
      const style = getComputedStyle(document.body);
      return [style.overflowX, style.overscrollBehaviorY, style.userSelect];
    });
    expect(body).toEqual(["hidden", "none", "none"]);
  });
});
