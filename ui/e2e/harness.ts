import { existsSync } from "node:fs";
import { mkdir, writeFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import type { Answer, FakeHost, RecordedCall } from "../src/testing/fakeHost";
import { fakeHostInitScript } from "../src/testing/installFakeHost";
import { launchChromium, type Browser } from "./browser";
import { serveStatic, type StaticSite } from "./server";

const DIST = fileURLToPath(new URL("../dist/", import.meta.url));
const FIXTURE = fileURLToPath(new URL("../dist-fixture/", import.meta.url));
const ARTIFACTS = fileURLToPath(new URL("../../test-artifacts/page/", import.meta.url));

export interface OpenOptions {
  /** The fake host's standing answers. */
  answers?: Record<string, Answer>;
  /** Local-storage entries present before the page's scripts run. */
  storage?: Record<string, string>;
}

export interface PageHarness {
  readonly page: Page;
  readonly origin: string;
  /** Paths of every request the page made. */
  readonly requests: string[];
  /** Opens a page of the built output and waits until its root has mounted and its fonts are in. */
  open(path: string, options?: OpenOptions): Promise<Page>;
  /** Keeps a screenshot of the window as a test artifact. */
  screenshot(name: string): Promise<Buffer>;
  answer(name: string, answer: Answer): Promise<void>;
  emit(event: string, payload?: unknown): Promise<number>;
  calls(): Promise<RecordedCall[]>;
}

/**
 * Registers the hooks of one test file: the built page and the fixture page on 127.0.0.1, Debian's
 * Chromium with a 380 by 600 window, and the rule that no request leaves the page's origin.
 */
export function pageHarness(): PageHarness {
  let site: StaticSite;
  let browser: Browser;
  let page: Page | undefined;
  const requests: string[] = [];
  const offsite: string[] = [];

  beforeAll(async () => {
    for (const dir of [DIST, FIXTURE]) {
      if (!existsSync(`${dir}index.html`)) throw new Error(`${dir} is missing: build the page first`);
    }
    await mkdir(ARTIFACTS, { recursive: true });
    site = await serveStatic({ "/fixture/": FIXTURE, "/": DIST });
    browser = await launchChromium();
    // Anything that would leave the page's origin is recorded and never sent.
    await browser.context.route("**/*", (route) => {
      const url = route.request().url();
      if (new URL(url).origin === site.origin) return route.continue();
      offsite.push(url);
      return route.abort();
    });
    browser.context.on("request", (request) => requests.push(request.url()));
  });

  afterEach(async () => {
    await page?.close();
    page = undefined;
    expect(offsite).toEqual([]);
    expect(requests.filter((url) => !url.startsWith(`${site.origin}/`))).toEqual([]);
    requests.length = 0;
    offsite.length = 0;
  });

  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });

  const current = () => {
    if (!page) throw new Error("no page is open");
    return page;
  };

  return {
    get page() {
      return current();
    },
    get origin() {
      return site.origin;
    },
    get requests() {
      return requests.map((url) => new URL(url).pathname);
    },
    async open(path, { answers = {}, storage = {} } = {}) {
      page = await browser.context.newPage();
      await page.addInitScript(fakeHostInitScript(answers));
      await page.addInitScript((entries) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
      await page.goto(`${site.origin}${path}`);
      await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
      await page.evaluate(() => document.fonts.ready.then(() => undefined));
      return page;
    },
    async screenshot(name) {
      // Finite animations are run to their end; endless ones (ripples, glow, spinners) stand still.
      const png = await current().screenshot({ omitBackground: true, animations: "disabled" });
      await writeFile(`${ARTIFACTS}${name}.png`, png);
      return png;
    },
    async answer(name, answer) {
      await current().evaluate(([command, given]) => (window.__VELDRIX_HOST__ as FakeHost).answer(command, given), [
        name,
        answer,
      ] as const);
    },
    emit(event, payload = null) {
      return current().evaluate(([name, given]) => (window.__VELDRIX_HOST__ as FakeHost).emit(name, given), [
        event,
        payload,
      ] as const);
    },
    calls() {
      return current().evaluate(() => (window.__VELDRIX_HOST__ as FakeHost).calls);
    },
  };
}
