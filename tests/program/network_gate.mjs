// Stops the program or its elevated helper at a chosen reading of the simulated network, so that a
// test can kill it right there. The network file becomes a named pipe: a reader's open waits until
// the gate sees it and either serves it the network (then a fresh pipe takes the name for the next
// reader) or holds it, its read waiting until the gate releases it. A write of the network (a
// rename over the name) ends the gate.

import { execFileSync } from "node:child_process";
import { closeSync, constants, existsSync, fstatSync, lstatSync, openSync, readFileSync, readdirSync, renameSync, writeFileSync, writeSync } from "node:fs";

const pollMs = 5;

// A fresh named pipe in place of `file`, put there in one rename.
function placePipe(file) {
  const spare = `${file}.pipe`;
  execFileSync("mkfifo", ["-m", "600", spare]);
  renameSync(spare, file);
  return lstatSync(file).ino;
}

// The descriptor of a writer on the pipe when a reader waits on it; null when none does.
function openForWaitingReader(file, pipe) {
  let fd;
  try {
    fd = openSync(file, constants.O_WRONLY | constants.O_NONBLOCK);
  } catch (error) {
    if (error.code === "ENXIO") return null;
    throw error;
  }
  if (fstatSync(fd).ino !== pipe) {
    closeSync(fd);
    return null;
  }
  return fd;
}

// Replaces the network file by the gate. `holdReader()` is asked for each reader that comes until
// it holds one, which resolves `held`; the readers after it are served. Gives { held, release(),
// close() }: release serves the held reader; close ends the gate and puts the network's last bytes
// back as a regular file unless the network was written meanwhile.
export function gateNetworkReads(file, holdReader) {
  const bytes = readFileSync(file);
  let pipe = placePipe(file);
  let heldFd = null;
  let holding = true;
  let done = false;
  let resolveHeld;
  const held = new Promise((r) => (resolveHeld = r));

  // The reader of the pipe reads the network to its end.
  const serve = (fd) => {
    try {
      writeSync(fd, bytes);
    } catch (error) {
      if (error.code !== "EPIPE") throw error; // a killed reader takes nothing
    }
    closeSync(fd);
  };
  // A new pipe is in place before, so that the next reader, which may come at once, waits on that
  // one.
  const serveAlone = (fd) => {
    pipe = placePipe(file);
    serve(fd);
  };
  const timer = setInterval(() => {
    if (done) return;
    if (lstatSync(file, { throwIfNoEntry: false })?.ino !== pipe) {
      done = true; // the network was written: nothing more to gate
      clearInterval(timer);
      return;
    }
    const fd = openForWaitingReader(file, pipe);
    if (fd === null) return;
    if (holding && holdReader()) {
      holding = false;
      heldFd = fd;
      // The held reader keeps its pipe; the next ones wait on a fresh one.
      pipe = placePipe(file);
      resolveHeld();
      return;
    }
    serveAlone(fd);
  }, pollMs);

  return {
    held,
    release() {
      holding = false;
      const fd = heldFd;
      heldFd = null;
      if (fd !== null) serve(fd);
    },
    close() {
      clearInterval(timer);
      done = true;
      if (heldFd !== null) closeSync(heldFd);
      heldFd = null;
      if (lstatSync(file, { throwIfNoEntry: false })?.ino === pipe) {
        writeFileSync(`${file}.back`, bytes);
        renameSync(`${file}.back`, file);
      }
    },
  };
}

// The program's elevated helper while it runs: a child process started with a helper switch.
export function runningHelper(programPid) {
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const [state, ppid] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(ppid) !== programPid || state === "Z") continue;
      const args = readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0");
      if (args.includes("--apply-dns") || args.includes("--restore-dns")) return Number(name);
    } catch {
      // ended meanwhile
    }
  }
  return null;
}

// Whether the process has ended (a zombie counts as ended).
export function processEnded(pid) {
  if (!existsSync(`/proc/${pid}/stat`)) return true;
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}
