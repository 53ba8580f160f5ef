// A user's whole journey, each step a click of the X server's pointer on the real page: signed out
// at first, signing in through the browser (the stand-in browser follows the service's sign-in page
// to the "veldrix:" address and the desktop starts a second instance with it), connecting and
// disconnecting on the simulated network through the real helper, a look at the settings, and
// signing out. Commands are called only to read state. Each step leaves a screenshot,
// test-artifacts/program/journey-*.png.

import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  callBridge,
  clickOnPage,
  dataFolder,
  killProgram,
  previousServers,
  saveScreenshot,
  serviceServers,
  simulatedEthernet,
  simulatedEthernetServers,
  standinUser,
  startProgram,
  startServiceSetting,
  storedToken,
  useSimulatedNetwork,
  useStandinBrowser,
  waitFor,
  waitUntilClickable,
} from "./program.mjs";

const REGISTERED_ADDRESS = "203.0.113.10";

// What a user sees and clicks: texts and accessible names.
const SIGN_IN_HEADING = "ورود به Veldrix";
const SIGN_IN = "button::-p-text(ورود از طریق مرورگر)";
const CONNECT = '::-p-aria([name="وصل شدن"][role="button"])';
const DISCONNECT = '::-p-aria([name="قطع اتصال"][role="button"])';
const SETTINGS = '::-p-aria([name="تنظیمات"][role="button"])';
const BACK = '::-p-aria([name="بازگشت"][role="button"])';
const SIGN_OUT = "button::-p-text(خروج از حساب)";

describe("a user's journey from signing in to signing out", { timeout: 240000 }, () => {
  let setting;
  let environment;
  let standin;
  let program;
  let browser;
  let page;
  let opened;
  let network;

  const dataDir = () => dataFolder(environment.env);
  const sessionFile = () => join(dataDir(), "session.json");
  const readState = () => JSON.parse(readFileSync(join(dataDir(), "state.json"), "utf8"));
  const ethernetServers = () => simulatedEthernetServers(network.file);
  const shownText = () => page.evaluate(() => document.body.innerText);
  const shows = (what, ...texts) =>
    waitFor(what, async () => {
      const text = await shownText();
      return texts.every((t) => text.includes(t));
    });
  // What the main screen reads: its connection pill ("متصل" or "قطع") and the registered address
  // under its label (the "خودکار" badge of a matching address aside).
  const mainScreenReads = async () => {
    const lines = (await shownText()).split("\n").map((l) => l.trim()).filter(Boolean);
    const label = lines.indexOf("آی‌پی ثبت‌شده");
    return {
      pill: lines.filter((l) => l === "متصل" || l === "قطع"),
      address: lines.slice(label + 1).find((l) => l !== "خودکار"),
    };
  };

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    setting = await startServiceSetting();
    ({ environment, standin } = setting);
    opened = useStandinBrowser(environment);
    network = useSimulatedNetwork(environment);
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(setting.debugPort));
  });

  after(async () => {
    await killProgram(browser, program);
    await setting?.stop();
  });

  it("starts signed out on the sign-in screen", async () => {
    await shows("the sign-in screen", SIGN_IN_HEADING);
    await waitUntilClickable(page, SIGN_IN);
    assert.equal(await page.$(SETTINGS), null, "no signed-in header");
    await saveScreenshot(page, "journey-1-signed-out");
  });

  it("signs in through the browser with a click and shows the user's connection", async () => {
    await clickOnPage(page, SIGN_IN);
    await waitUntilClickable(page, CONNECT);
    assert.equal(
      readFileSync(opened, "utf8"),
      `${standin.base}/app-auth state,challenge,challenge_method\n`,
      "the browser opened the sign-in page once",
    );
    assert.deepEqual(JSON.parse(readFileSync(sessionFile(), "utf8")), standinUser);
    assert.notEqual(await storedToken(environment.env), "", "the token is in the keyring");
    assert.deepEqual(await mainScreenReads(), { pill: ["قطع"], address: "—" }, "no address registered yet");
    await shows("the power button's hint", "قطع — برای اتصال کلیک کنید");
    await saveScreenshot(page, "journey-2-signed-in");
  });

  it("connects with the power button: the service's resolvers on the active adapter", async () => {
    await clickOnPage(page, CONNECT);
    await waitUntilClickable(page, DISCONNECT);
    await shows("the connected state", "متصل — برای قطع کلیک کنید");
    assert.deepEqual(await mainScreenReads(), { pill: ["متصل"], address: REGISTERED_ADDRESS });
    assert.equal(ethernetServers(), serviceServers.join(","));
    const state = readState();
    assert.equal(state.connected, true);
    assert.deepEqual(state.applied, {
      guid: simulatedEthernet,
      friendly_name: "Ethernet",
      name_servers: previousServers,
    });
    assert.deepEqual(state.servers, serviceServers);
    await saveScreenshot(page, "journey-3-connected");
  });

  it("shows the account's e-mail and the version in the settings, and goes back", async () => {
    await clickOnPage(page, SETTINGS);
    await waitUntilClickable(page, BACK);
    await shows("the settings screen", "تنظیمات", standinUser.email, "1.0.14", ...serviceServers);
    await saveScreenshot(page, "journey-4-settings");
    await clickOnPage(page, BACK);
    await waitUntilClickable(page, DISCONNECT);
    assert.deepEqual(await mainScreenReads(), { pill: ["متصل"], address: REGISTERED_ADDRESS });
  });

  it("disconnects with the power button: the previous setting back byte for byte", async () => {
    await clickOnPage(page, DISCONNECT);
    await waitUntilClickable(page, CONNECT);
    await shows("the disconnected state", "قطع — برای اتصال کلیک کنید");
    assert.deepEqual(await mainScreenReads(), { pill: ["قطع"], address: REGISTERED_ADDRESS }, "the address stays registered");
    assert.equal(ethernetServers(), previousServers);
    assert.equal(readFileSync(network.file, "utf8"), network.bytes);
    assert.equal(readState().connected, false);
    assert.deepEqual(await callBridge(page, "app_state"), {
      ok: true,
      value: { connected: false, applied_adapter: null, servers: [] },
    });
    await saveScreenshot(page, "journey-5-disconnected");
  });

  it("signs out from the settings: the sign-in screen, no token and no session left", async () => {
    await clickOnPage(page, SETTINGS);
    await clickOnPage(page, SIGN_OUT);
    await shows("the sign-in screen", SIGN_IN_HEADING);
    await waitUntilClickable(page, SIGN_IN);
    assert.equal(await storedToken(environment.env), "");
    assert.equal(existsSync(sessionFile()), false);
    await saveScreenshot(page, "journey-6-signed-out-again");
  });

  it("signs in again in the same run, back to the registered address", async () => {
    await clickOnPage(page, SIGN_IN);
    await waitUntilClickable(page, CONNECT);
    assert.equal(readFileSync(opened, "utf8").split("\n").filter(Boolean).length, 2, "the browser opened twice in all");
    assert.deepEqual(JSON.parse(readFileSync(sessionFile(), "utf8")), standinUser);
    assert.deepEqual(await mainScreenReads(), { pill: ["قطع"], address: REGISTERED_ADDRESS });
  });
});
