import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, type Browser } from "./browser";
import { serveStatic, type StaticSite } from "./server";

const FIXTURE = fileURLToPath(new URL("../dist-fixture/", import.meta.url));

let site: StaticSite;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  if (!existsSync(`${FIXTURE}index.html`)) throw new Error(`${FIXTURE} is missing: build the fixture first`);
  site = await serveStatic({ "/fixture/": FIXTURE });
  browser = await launchChromium();
  page = await browser.context.newPage();
  await page.goto(`${site.origin}/fixture/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

describe("the banner in the right-to-left page", () => {
  // A short message leaves room in the row, so where the close button goes shows.
  it.each(["بسته شد", "IP شما تغییر کرده است. برای ادامه، دوباره روی «وصل شوم» بزنید."])(
    "puts the icon at the right end and the close button at the far left end: %s",
    async (message) => {
      const boxes = await page.getByRole("status").nth(1).evaluate((row, text) => {
        row.querySelector("p")!.textContent = text;
        const box = (element: Element) => {
          const { left, right } = element.getBoundingClientRect();
          return { left, right };
        };
        const style = getComputedStyle(row);
        return {
          row: box(row),
          inner: { left: parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft) },
          chip: box(row.querySelector(".icon-chip")!),
          message: box(row.querySelector("p")!),
          close: box(row.querySelector("button")!),
        };
      }, message);
      const innerRight = boxes.row.right - boxes.inner.left;
      expect(boxes.chip.right).toBeCloseTo(innerRight, 0);
      expect(boxes.message.right).toBeLessThan(boxes.chip.left);
      expect(boxes.close.right).toBeLessThanOrEqual(boxes.message.left);
      // At the row's far end, reaching a little into its padding as the button's hover area does.
      expect(boxes.close.left).toBeCloseTo(boxes.row.left + boxes.inner.left - 4, 0);
    },
  );
});
