// Taking a newer release as a user does, by clicks of the X server's pointer on the real page: the
// service publishes 1.0.15 with its installer on the stand-in's https listener, the signed-in
// program offers it in its update dialog, and "به‌روزرسانی" downloads it with progress, starts it
// with /S /R beside a relaunch script in the private folder, and ends the program with code 0.
// An empty installer, announced with a length of 0, is downloaded and verified like any other but
// does not start. Commands are called only to read state. Screenshots:
// test-artifacts/program/update-*.png.

import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  clickOnPage,
  killProgram,
  programPath,
  saveScreenshot,
  standinControl,
  startProgram,
  startServiceSetting,
  storeSignIn,
  waitFor,
  waitUntilClickable,
} from "./program.mjs";

const VERSION = "1.0.15";
// The stand-in's own installer (it notes the arguments it got in "<its path>.arguments"), with
// comment lines after it so that it comes in four chunks, paused between them: the download
// lasts long enough to be seen.
const INSTALLER = `#!/bin/sh\nprintf '%s\\n' "$@" > "$0.arguments.new" && mv "$0.arguments.new" "$0.arguments"\n${"# padding\n".repeat(6000)}`;
const CHUNK_PAUSE_MS = 1500;

const DIALOG = '[role="dialog"]';
const LATER = '[role="dialog"] ::-p-aria([name="بعداً"][role="button"])';
const UPDATE = '[role="dialog"] ::-p-aria([name="به‌روزرسانی"][role="button"])';
const HEADER_UPDATE = `header button::-p-text(آپدیت به نسخه ی ${VERSION})`;
const PROGRESS = '[role="progressbar"]';

// The processes whose command line is exactly these words.
function processesRunning(words) {
  const wanted = `${words.join("\0")}\0`;
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, "utf8") === wanted;
      } catch {
        return false;
      }
    })
    .map(Number);
}

// The signed-in program started beside a stand-in that offers VERSION with `installer` (the
// stand-in's release control's fields), attached to its page.
function programOfferingRelease(installer) {
  const session = {};
  session.privateFolder = () => join(session.environment.env.XDG_CACHE_HOME, "Veldrix");
  session.dialogText = () => session.page.$eval(DIALOG, (d) => d.innerText);

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    session.setting = await startServiceSetting();
    const { environment, standin } = session.setting;
    session.environment = environment;
    await storeSignIn(environment.env, standin);
    const published = await standinControl(standin, "release", { version: VERSION, ...installer });
    assert.equal(published.status, 200, await published.text());
    session.program = startProgram(environment.env);
    ({ browser: session.browser, page: session.page } = await attachToPage(session.setting.debugPort));
  });

  after(async () => {
    // The relaunch script would start the program again in half a minute; it runs in a session
    // (and process group) of its own.
    if (session.environment) {
      for (const pid of processesRunning(["/bin/sh", join(session.privateFolder(), "relaunch.sh")])) {
        try {
          process.kill(-pid, "SIGKILL");
        } catch (error) {
          if (error.code !== "ESRCH") throw error; // ended since it was listed
        }
      }
    }
    await killProgram(session.browser, session.program);
    await session.setting?.stop();
  });

  return session;
}

describe("taking a newer release from the update dialog", { timeout: 180000 }, () => {
  const session = programOfferingRelease({ installer: INSTALLER, pause_ms: CHUNK_PAUSE_MS });
  const { privateFolder, dialogText } = session;
  let page;
  let program;
  before(() => ({ page, program } = session));

  it("offers the release in its dialog at start, and again from the header's button once closed", async () => {
    await waitUntilClickable(page, UPDATE);
    const offered = await dialogText();
    assert.match(offered, new RegExp(`نسخه ${VERSION.replaceAll(".", "\\.")} آماده است`));
    assert.match(offered, /رفع اشکال‌ها و بهبود پایداری/, "the changelog");
    await saveScreenshot(page, "update-1-offered");

    await clickOnPage(page, LATER);
    await waitFor("the dialog to close", async () => (await page.$(DIALOG)) === null);
    await waitUntilClickable(page, HEADER_UPDATE);
    await saveScreenshot(page, "update-2-header-offer");
    await clickOnPage(page, HEADER_UPDATE);
    await waitUntilClickable(page, UPDATE);
  });

  it("downloads with progress, starts the installer with /S /R and exits with code 0", async () => {
    await clickOnPage(page, UPDATE);
    const shown = await waitFor("the download under way", () =>
      page.evaluate((selector) => {
        const bar = document.querySelector(selector);
        const value = Number(bar?.getAttribute("aria-valuenow"));
        return value > 0 && value < 100 && { value, text: document.querySelector('[role="dialog"]').innerText };
      }, PROGRESS),
    );
    assert.match(shown.text, new RegExp(`${shown.value}%`));
    assert.match(shown.text, /در حال دانلود…/);
    assert.doesNotMatch(shown.text, /بعداً/, "a download under way cannot be dismissed");
    assert.equal(await page.$eval(`${DIALOG} button`, (b) => b.disabled), true);
    await saveScreenshot(page, "update-3-downloading");

    assert.deepEqual(await program.exited, { code: 0, signal: null });
    const installer = join(privateFolder(), `Veldrix-${VERSION}.exe`);
    const recorded = await waitFor("the installer's record of its arguments", () =>
      readFileSync(`${installer}.arguments`, "utf8"),
    );
    assert.equal(recorded, "/S\n/R\n");
    assert.equal(readFileSync(installer, "utf8"), INSTALLER, "the installer that the service published");

    assert.equal(statSync(privateFolder()).mode & 0o777, 0o700, "a folder of the user's own");
    const relaunch = readFileSync(join(privateFolder(), "relaunch.sh"), "utf8");
    assert.match(relaunch, /^#!\/bin\/sh\nsleep 30\n/);
    assert.ok(relaunch.includes(`exec '${programPath}'`), relaunch);
  });
});

describe("an empty installer, announced with a length of 0", { timeout: 120000 }, () => {
  const session = programOfferingRelease({ installer: "" });

  it("is downloaded and verified, does not start, and stays with the program running", async () => {
    const { page, program } = session;
    await waitUntilClickable(page, UPDATE);
    await clickOnPage(page, UPDATE);
    // Well before the download's stall limit: the answer ends at once.
    await waitFor("the launch's failure", async () =>
      (await session.dialogText()).includes("اجرای نصب آپدیت ممکن نشد."),
    );
    await saveScreenshot(page, "update-4-empty-installer");
    assert.equal(program.exitCode, null, "the program keeps running");
    assert.equal(readFileSync(join(session.privateFolder(), `Veldrix-${VERSION}.exe`), "utf8"), "");
    assert.equal(existsSync(join(session.privateFolder(), "relaunch.sh")), false, "no relaunch script");
  });
});
