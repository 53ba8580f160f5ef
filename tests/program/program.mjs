// The real program under the test's X display, in a home of its own, with its web engine's
// remote-debugging port on 127.0.0.1.

import { execFile, spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import puppeteer from "puppeteer-core";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "../..");
export const programPath = process.env.VELDRIX_PROGRAM ?? join(repoRoot, "build/native/src/veldrix");
export const artifactsDir = join(repoRoot, "test-artifacts/program");

const run = promisify(execFile);

export const pageUrl = "veldrix-app://localhost/index.html";

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

// HOME and the XDG folders in a fresh temporary folder, so nothing of the machine's user is read
// or written.
export function isolatedEnvironment(debugPort) {
  const root = mkdtempSync(join(tmpdir(), "veldrix-program-"));
  const runtime = join(root, "runtime");
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  return {
    root,
    env: {
      ...process.env,
      HOME: join(root, "home"),
      XDG_DATA_HOME: join(root, "home/.local/share"),
      XDG_CONFIG_HOME: join(root, "home/.config"),
      XDG_CACHE_HOME: join(root, "home/.cache"),
      XDG_RUNTIME_DIR: runtime,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
      // The engine refuses to run as root with its sandbox on; tests only.
      QTWEBENGINE_DISABLE_SANDBOX: "1",
    },
  };
}

// `wrapper`: a command line the program is started through; it must end by exec'ing the program,
// so that the child is the program's own process.
export function startProgram(env, args = [], wrapper = []) {
  const [command, ...prefix] = [...wrapper, programPath];
  const child = spawn(command, [...prefix, ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
  child.output = "";
  child.stdout.on("data", (chunk) => (child.output += chunk));
  child.stderr.on("data", (chunk) => (child.output += chunk));
  child.exited = new Promise((resolveExit) => child.on("exit", (code, signal) => resolveExit({ code, signal })));
  return child;
}

export async function waitFor(what, probe, { timeoutMs = 30000, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last}` : ""}`);
}

// The program's main X11 window: WM_NAME "Veldrix", WM_CLASS ("veldrix" "Veldrix"), 380 by 600. The
// tray icon carries the same names at its own small size.
export async function mainWindowId() {
  const { stdout } = await run("xwininfo", ["-root", "-tree"]);
  const line = stdout.split("\n").find((l) => /"Veldrix": \("veldrix" "Veldrix"\)\s+380x600/.test(l));
  return line?.trim().split(/\s+/)[0];
}

export async function windowInfo(id) {
  const { stdout } = await run("xwininfo", ["-id", id]);
  const field = (name) => stdout.match(new RegExp(`${name}:\\s+(.*)`))?.[1].trim();
  return {
    x: Number(field("Absolute upper-left X")),
    y: Number(field("Absolute upper-left Y")),
    width: Number(field("Width")),
    height: Number(field("Height")),
    depth: Number(field("Depth")),
    mapState: field("Map State"),
  };
}

export async function windowProperty(id, name) {
  const { stdout } = await run("xprop", ["-id", id, name]);
  return stdout.trim();
}

export async function screenSize() {
  const { stdout } = await run("xwininfo", ["-root"]);
  return {
    width: Number(stdout.match(/Width:\s+(\d+)/)[1]),
    height: Number(stdout.match(/Height:\s+(\d+)/)[1]),
  };
}

// Presses the left button at a point of the screen, moves by (dx, dy) and releases.
export async function dragPointer(x, y, dx, dy) {
  await run("/usr/bin/python3", [join(here, "pointer.py"), "drag", ...[x, y, dx, dy].map(String)]);
}

// Clicks a mouse button (1 left, 3 right) at a point of the screen.
export async function clickPointer(x, y, button) {
  await run("/usr/bin/python3", [join(here, "pointer.py"), "click", ...[x, y, button].map(String)]);
}

// Every X11 window of the program that carries its names: id, size and absolute position.
export async function programWindows() {
  const { stdout } = await run("xwininfo", ["-root", "-tree"]);
  return stdout
    .split("\n")
    .map((l) => l.match(/^\s*(0x[0-9a-f]+) "Veldrix": \("veldrix" "Veldrix"\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)/))
    .filter(Boolean)
    .map(([, id, width, height, x, y]) => ({ id, width: +width, height: +height, x: +x, y: +y }));
}

export async function requestClose(id) {
  await run("/usr/bin/python3", [join(here, "close_window.py"), id]);
}

// Turns the mouse wheel at a point of the screen by whole notches (positive: away from the user)
// while the named keys (X keysym names such as "Control_L") are held.
export async function turnWheel(x, y, notches, heldKeys = []) {
  await run("/usr/bin/python3", [join(here, "keyboard_wheel.py"), "wheel", ...[x, y, notches].map(String), ...heldKeys]);
}

// Presses key chords in turn, each as keysym names joined by "+" ("Control_L+plus").
export async function pressKeys(...chords) {
  await run("/usr/bin/python3", [join(here, "keyboard_wheel.py"), "keys", ...chords]);
}

// The window's ICCCM state as the window manager keeps it: "Normal", "Iconic" (minimised) or
// "Withdrawn"; undefined when the window has none.
export async function windowState(id) {
  return (await windowProperty(id, "WM_STATE")).match(/window state: (\w+)/)?.[1];
}

// The window that has the X server's keyboard focus and its ancestors below the root, innermost
// first; empty while the focus is on no window.
export async function inputFocus() {
  const { stdout } = await run("/usr/bin/python3", [join(here, "input_focus.py")]);
  return stdout.split(/\s+/).filter(Boolean);
}

// A digest of what the screen shows in the window's place; equal digests, equal pixels.
export async function windowPixels(id) {
  const { stdout } = await run("/usr/bin/python3", [join(here, "window_pixels.py"), id]);
  return stdout.trim();
}

// The window that the window manager reports as active.
export async function activeWindow() {
  const { stdout } = await run("xprop", ["-root", "_NET_ACTIVE_WINDOW"]);
  return stdout.match(/window id # (0x[0-9a-f]+)/)?.[1];
}

// Runs in the page before its scripts: keeps a handle on the channel's "bridge" object that the
// page's own shim connects to, and records the events the bridge emits, their JSON payloads read
// as the shim reads them.
export function captureBridge() {
  let real;
  Object.defineProperty(window, "QWebChannel", {
    configurable: true,
    get() {
      if (!real) return undefined;
      return function (transport, ready) {
        return new real(transport, (channel) => {
          const bridge = channel.objects.bridge;
          window.__testEvents = [];
          bridge.event.connect((name, payload, listenerId) =>
            window.__testEvents.push({ name, payload: JSON.parse(payload), listenerId }),
          );
          window.__testBridge = bridge;
          ready(channel);
        });
      };
    },
    set(value) {
      real = value;
    },
  });
}

// Attaches puppeteer to the running program's page, with the bridge captured (captureBridge), once
// the page has signalled ready.
export async function attachToPage(debugPort) {
  const browser = await waitFor("the remote-debugging port", () =>
    puppeteer.connect({ browserURL: `http://127.0.0.1:${debugPort}`, defaultViewport: null }),
  );
  const page = await waitFor("the page", async () => (await browser.pages()).find((p) => p.url() === pageUrl));
  await page.evaluateOnNewDocument(captureBridge);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === "true" && window.__testBridge);
  return { browser, page };
}

// Calls a command or shell operation through the captured bridge; answers its reply
// ({ ok, value } or { ok, error }), read from its JSON text as the page's shim reads it.
export function callBridge(page, name, args = {}) {
  return page.evaluate(
    (n, a) => new Promise((resolve) => window.__testBridge.call(n, a, (text) => resolve(JSON.parse(text)))),
    name,
    args,
  );
}

// The events the captured bridge has emitted so far.
export function bridgeEvents(page) {
  return page.evaluate(() => window.__testEvents);
}

// A private D-Bus session whose Secret Service is a fresh, unlocked gnome-keyring with its files
// under `root`: the program keeps its token there, apart from the machine's user and other tests.
// Gives the session's address, controls of its keyring and a stop function.
export async function startSecretService(root) {
  const home = join(root, "keyring-home");
  const runtime = join(home, "run");
  mkdirSync(runtime, { recursive: true });
  chmodSync(runtime, 0o700);
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
  };
  delete env.DISPLAY;
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise((resolveAddress, reject) => {
    let text = "";
    bus.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolveAddress(text.trim());
    });
    bus.on("exit", () => reject(new Error("dbus-daemon ended")));
  });
  env.DBUS_SESSION_BUS_ADDRESS = address;
  const busCall = (destination, path, method, ...args) =>
    run("dbus-send", ["--session", "--print-reply", `--dest=${destination}`, path, method, ...args], { env });
  const secretServiceOwner = async () => {
    try {
      const { stdout } = await busCall(
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus.GetNameOwner",
        "string:org.freedesktop.secrets",
      );
      return stdout.match(/string "(.*)"/)[1];
    } catch {
      return null; // no owner
    }
  };
  // A keyring daemon on the session's keyring files, unlocked with the session's password; with
  // `replace`, it takes the Secret Service over from the one running, which then ends.
  const startKeyring = async (replace) => {
    const before = await secretServiceOwner();
    const daemon = spawn(
      "gnome-keyring-daemon",
      [...(replace ? ["--replace"] : []), "--foreground", "--unlock", "--components=secrets"],
      { env, stdio: ["pipe", "ignore", "ignore"] },
    );
    daemon.stdin.end("veldrix-test");
    await waitFor("the Secret Service", async () => {
      const owner = await secretServiceOwner();
      return owner !== null && owner !== before;
    });
    return daemon;
  };
  const daemons = [await startKeyring(false)];
  return {
    address,
    // The keyring daemon replaced by a new one, as a desktop session restarts it: resolves once
    // the new one owns the Secret Service and the old one has ended.
    async restartKeyring() {
      const old = daemons.at(-1);
      const ended = old.exitCode === null ? new Promise((r) => old.once("exit", r)) : undefined;
      daemons.push(await startKeyring(true));
      await ended;
    },
    // Locks the keyring the token is kept in: the next read of the token asks for its password.
    lockKeyring: () =>
      busCall(
        "org.freedesktop.secrets",
        "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service.Lock",
        "array:objpath:/org/freedesktop/secrets/collection/login",
      ),
    // The keyring's unlock prompt (its prompter, which the bus starts) shows on this X display.
    showPromptsOn: (display) =>
      busCall(
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus.UpdateActivationEnvironment",
        `dict:string:string:DISPLAY,${display},NO_AT_BRIDGE,1`,
      ),
    stop() {
      for (const daemon of daemons) daemon.kill("SIGKILL");
      bus.kill("SIGKILL");
    },
  };
}

// The local stand-in of the service at the address built into the program (the build's
// VELDRIX_STANDIN_PORT on 127.0.0.1). Gives its base URL and a stop function that resolves once
// it has ended and let go of the port. Fails at once when it cannot listen (the port in use).
export async function startServiceStandin() {
  const cache = readFileSync(join(repoRoot, "build/native/CMakeCache.txt"), "utf8");
  const port = cache.match(/^VELDRIX_STANDIN_PORT:[A-Z]*=(\d+)$/m)[1];
  const standin = spawn(join(repoRoot, "build/native/tools/service_standin/veldrix-service-standin"), ["--port", port], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const exited = new Promise((resolveExit) => standin.on("exit", resolveExit));
  let output = "";
  standin.stderr.on("data", (chunk) => (output += chunk));
  const base = `http://127.0.0.1:${port}`;
  await new Promise((resolveListening, reject) => {
    standin.stdout.on("data", (chunk) => {
      output += chunk;
      if (output.includes(`listening on ${base}\n`)) resolveListening();
    });
    exited.then(() => reject(new Error(`the stand-in of the service on ${base} did not start: ${output.trim()}`)));
  });
  return {
    base,
    stop: () => {
      standin.kill("SIGKILL");
      return exited;
    },
  };
}

// Lets go of the page and kills the program at once, as a crash or a power cut would end it.
export async function killProgram(browser, program) {
  await browser?.disconnect().catch(() => undefined);
  program?.kill("SIGKILL");
  await program?.exited;
}

// The program's fresh environment (isolatedEnvironment) beside the service's stand-in and a
// private Secret Service session. Gives them with the debugging port and a stop function that
// ends both and removes the environment.
export async function startServiceSetting() {
  const standin = await startServiceStandin();
  const debugPort = await freePort();
  const environment = isolatedEnvironment(debugPort);
  const stop = async (secrets) => {
    secrets?.stop();
    rmSync(environment.root, { recursive: true, force: true });
    await standin.stop();
  };
  try {
    const secrets = await startSecretService(environment.root);
    environment.env.DBUS_SESSION_BUS_ADDRESS = secrets.address;
    return { standin, debugPort, environment, secrets, stop: () => stop(secrets) };
  } catch (error) {
    await stop();
    throw error;
  }
}

// A simulated network of two adapters; Ethernet, the active one, has a setting of its own (blank
// included: it must come back exactly as it was).
export const simulatedEthernet = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
export const simulatedWifi = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
export const previousServers = "192.168.1.1, 192.168.1.2";
export const simulatedNetwork = {
  best_route: simulatedEthernet,
  adapters: [
    { guid: simulatedEthernet, friendly_name: "Ethernet", name_servers: previousServers },
    { guid: simulatedWifi, friendly_name: "Wi-Fi", name_servers: null },
  ],
};
// The stand-in's resolvers.
export const serviceServers = ["198.51.100.53", "198.51.100.54"];

// The program and its elevated helper work on simulatedNetwork in a file of the environment, not
// on the machine's network. Gives the file's path and the bytes written, as the helper writes them.
export function useSimulatedNetwork(environment) {
  const file = join(environment.root, "network.json");
  const bytes = `${JSON.stringify(simulatedNetwork, null, 2)}\n`;
  writeFileSync(file, bytes);
  environment.env.VELDRIX_SIMULATED_NETWORK = file;
  return { file, bytes };
}

// The name servers of the simulated Ethernet adapter now.
export function simulatedEthernetServers(file) {
  return JSON.parse(readFileSync(file, "utf8")).adapters.find((a) => a.guid === simulatedEthernet).name_servers;
}

// What the user does in the network's settings: `change` edits the simulated network (its
// `best_route`, and an adapter's `name_servers` through `adapter(network, guid)`), written in the
// helper's own form.
export function changeSimulatedNetwork(file, change) {
  const network = JSON.parse(readFileSync(file, "utf8"));
  change(network, (guid) => network.adapters.find((a) => a.guid === guid));
  writeFileSync(file, `${JSON.stringify(network, null, 2)}\n`);
}

// The one user of the stand-in's account.
export const standinUser = { id: 1, email: "user@example.com", full_name: "کاربر آزمایشی" };

// A control request to the stand-in (its /__standin/ endpoints), JSON in.
export function standinControl(standin, path, body) {
  return fetch(`${standin.base}/__standin/${path}`, { method: "POST", body: JSON.stringify(body ?? {}) });
}

// The desktop's URL opener replaced by the stand-in browser (browser_opener.mjs as xdg-open first
// on PATH). Gives the file in which it notes each page it was asked to open.
export function useStandinBrowser(environment) {
  const bin = join(environment.root, "bin");
  mkdirSync(bin, { recursive: true });
  symlinkSync(join(here, "browser_opener.mjs"), join(bin, "xdg-open"));
  const opened = join(environment.root, "opened.txt");
  Object.assign(environment.env, { PATH: `${bin}:${environment.env.PATH}`, VELDRIX_TEST_OPENED: opened });
  return opened;
}

// The program's token in the keyring of the environment's session, or "" when there is none.
export async function storedToken(env) {
  try {
    const { stdout } = await run("secret-tool", ["lookup", "target", "Veldrix/AppToken"], { env });
    return stdout;
  } catch {
    return "";
  }
}

// The token, exactly these bytes, as the program's item in the keyring of the environment's session.
export async function storeToken(env, token) {
  const store = execFile(
    "secret-tool",
    [
      "store",
      "--label=Veldrix/AppToken",
      "xdg:schema",
      "org.veldrix.Credential",
      "target",
      "Veldrix/AppToken",
      "user",
      "Veldrix",
    ],
    { env },
  );
  store.stdin.end(token);
  await new Promise((resolveStore, reject) =>
    store.on("exit", (code) => (code === 0 ? resolveStore() : reject(new Error(`secret-tool: ${code}`)))),
  );
}

// The program's data folder in an isolated environment.
export function dataFolder(env) {
  return join(env.XDG_DATA_HOME, "Veldrix");
}

// Signed in as a sign-in leaves it, without the browser: a token that the stand-in accepts in the
// environment's keyring, and the stand-in's user in session.json.
export async function storeSignIn(env, standin) {
  const { token } = await (await standinControl(standin, "tokens")).json();
  await storeToken(env, token);
  const data = dataFolder(env);
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "session.json"), JSON.stringify(standinUser));
}

// Keeps what the page shows now as test-artifacts/program/<name>.png.
// The stand-in, the simulated network and a stored sign-in, as the program finds them after a
// sign-in: the setting (its stop ends the stand-in), its environment and the network's file.
export async function signedInOnSimulatedNetwork() {
  if (!process.env.DISPLAY) throw new Error("the tests need an X display (xvfb-run)");
  const setting = await startServiceSetting();
  const networkFile = useSimulatedNetwork(setting.environment).file;
  await storeSignIn(setting.environment.env, setting.standin);
  return { setting, environment: setting.environment, networkFile };
}

export async function saveScreenshot(page, name) {
  mkdirSync(artifactsDir, { recursive: true });
  await page.screenshot({ path: join(artifactsDir, `${name}.png`) });
}

// Where a user would click the element: the centre of its box in the page, once it is shown,
// enabled, at rest (no animation moves it between two frames) and the topmost there. Null until then.
async function clickablePoint(element) {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const before = element.getBoundingClientRect();
  await frame();
  await frame();
  const box = element.getBoundingClientRect();
  const moved = ["x", "y", "width", "height"].some((k) => before[k] !== box[k]);
  if (moved || box.width === 0 || element.disabled || element.closest("[inert]")) return null;
  const x = Math.round(box.x + box.width / 2);
  const y = Math.round(box.y + box.height / 2);
  return element.contains(document.elementFromPoint(x, y)) ? { x, y } : null;
}

// Waits until a user could click the element that the selector finds (clickablePoint); gives
// that point in the page.
export function waitUntilClickable(page, selector) {
  return waitFor(`${selector} to be clickable`, async () => {
    const element = await page.$(selector);
    return element && (await element.evaluate(clickablePoint));
  });
}

// Clicks an element of the page as a user does: the X server's pointer pressed and released on
// it in the program's main window, once a user could.
export async function clickOnPage(page, selector) {
  const point = await waitUntilClickable(page, selector);
  const placed = await windowInfo(await waitFor("the main window", mainWindowId));
  await clickPointer(placed.x + point.x, placed.y + point.y, 1);
}
