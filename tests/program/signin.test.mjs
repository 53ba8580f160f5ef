// Signing in as a user meets it: the page's command opens the browser at the service's sign-in page,
// the page sends the browser on to a "veldrix:" address, the desktop starts the program with it,
// and the running program exchanges the code and keeps the sign-in across a restart. The desktop's
// browser opener is a stand-in (browser_opener.mjs as xdg-open first on PATH); the service is the
// local stand-in; the token goes to a private keyring.

import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import {
  attachToPage,
  bridgeEvents,
  callBridge,
  killProgram,
  standinUser as USER,
  startProgram,
  startServiceSetting,
  storedToken as tokenIn,
  storeToken,
  useStandinBrowser,
  waitFor,
} from "./program.mjs";

const IDENTIFIER = "com.bramblewort.veldrix";

describe("signing in through the browser", { timeout: 180000 }, () => {
  let setting;
  let environment;
  let standin;
  let program;
  let browser;
  let page;
  let opened;

  const call = (name, args = {}) => callBridge(page, name, args);
  const events = () => bridgeEvents(page);
  const listen = (event) => call("plugin:event|listen", { event, target: { kind: "Any" }, handler: 1 });
  const sessionFile = () => join(environment.env.XDG_DATA_HOME, "Veldrix/session.json");
  const storedToken = () => tokenIn(environment.env);
  const standinRequests = async () => (await fetch(`${standin.base}/__standin/requests`)).json();

  async function start() {
    program = startProgram(environment.env);
    ({ browser, page } = await attachToPage(setting.debugPort));
  }

  const stop = () => killProgram(browser, program);

  before(async () => {
    assert.ok(process.env.DISPLAY, "the tests need an X display (xvfb-run)");
    setting = await startServiceSetting();
    ({ environment, standin } = setting);
    opened = useStandinBrowser(environment);
    await start();
  });

  after(async () => {
    await stop();
    await setting?.stop();
  });

  it("signs in from the page's command through the browser and the veldrix: address", async () => {
    assert.deepEqual(await call("session"), { ok: true, value: null });
    const success = await listen("auth-success");
    await listen("auth-error");
    await listen("deep-link-opened");

    assert.deepEqual(await call("begin_browser_login"), { ok: true, value: null });
    const signedIn = await waitFor("the auth-success event", async () =>
      (await events()).find((e) => e.name === "auth-success" && e.listenerId === success.value),
    );
    assert.deepEqual(signedIn, { name: "auth-success", payload: USER, listenerId: success.value });
    assert.deepEqual(Object.keys(signedIn.payload), ["id", "email", "full_name"]);
    assert.equal(
      readFileSync(opened, "utf8"),
      `${standin.base}/app-auth state,challenge,challenge_method\n`,
      "the default browser opened the sign-in page once",
    );
    assert.deepEqual(JSON.parse(readFileSync(sessionFile(), "utf8")), USER);
    assert.notEqual(await storedToken(), "", "the token is in the keyring");
    const session = await call("session");
    assert.deepEqual(session, { ok: true, value: USER });
    assert.deepEqual(Object.keys(session.value), ["id", "email", "full_name"]);
  });

  it("never hands the callback address, its code or its state to the page or the log", async () => {
    const seen = await events();
    assert.deepEqual(
      seen.filter((e) => e.name === "auth-error" || e.name === "deep-link-opened"),
      [],
      "no auth-error and no opened-URL event reached the page",
    );
    assert.doesNotMatch(JSON.stringify(seen), /veldrix:|code=|state=/);
    const log = readFileSync(join(environment.env.XDG_DATA_HOME, IDENTIFIER, "logs/Veldrix.log"), "utf8");
    assert.doesNotMatch(log + program.output, /veldrix:\/\/auth|code=|state=|challenge=/);
  });

  it("is still signed in after a restart", async () => {
    await stop();
    await start();
    assert.deepEqual(await call("session"), { ok: true, value: USER });
  });

  it("signs out with logout, which clears the session", async () => {
    const token = await storedToken();
    assert.deepEqual(await call("logout"), { ok: true, value: null });
    const logout = (await standinRequests()).findLast((r) => r.path === "/api/dns/app/logout/");
    assert.ok(
      logout.headers.some(([name, value]) => name.toLowerCase() === "authorization" && value === `Token ${token}`),
      "the service was told with the signed-out token",
    );
    assert.equal(await storedToken(), "");
    assert.equal(existsSync(sessionFile()), false);
    assert.deepEqual(await call("session"), { ok: true, value: null });
    await stop();
    await start();
    assert.deepEqual(await call("session"), { ok: true, value: null });
  });

  it("takes a stored token that cannot be sent for no sign-in, and a browser sign-in replaces it", async () => {
    await stop();
    const unsendable = "9f2c1a7e\r\nX-Injected: 1";
    await storeToken(environment.env, unsendable);
    assert.equal(await storedToken(), unsendable);
    writeFileSync(sessionFile(), JSON.stringify(USER));
    await start();

    // The start-up screen's question: no sign-in to resume, so the page shows its sign-in screen.
    assert.deepEqual(await call("session"), { ok: true, value: null });
    assert.equal(await storedToken(), "", "the entry is deleted");
    assert.equal(existsSync(sessionFile()), false);

    await storeToken(environment.env, unsendable);
    const success = await listen("auth-success");
    assert.deepEqual(await call("begin_browser_login"), { ok: true, value: null });
    await waitFor("the auth-success event", async () =>
      (await events()).find((e) => e.name === "auth-success" && e.listenerId === success.value),
    );
    assert.notEqual(await storedToken(), unsendable, "the sign-in replaced the entry");
    assert.deepEqual(await call("session"), { ok: true, value: USER });
  });
});
