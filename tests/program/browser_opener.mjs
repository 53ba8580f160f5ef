#!/usr/bin/env node
// Stands in for the desktop's xdg-open in the sign-in test: it follows the sign-in page as a
// browser would, to the "veldrix:" address the page sends the browser on to, and starts the handler
// that the program registered for that scheme (its desktop entry's Exec line), as the desktop does.
// It writes down only which page it was asked to open, never the address's query.

import { spawn } from "node:child_process";
import { appendFileSync, readFileSync } from "node:fs";
import { join } from "node:path";

const [address] = process.argv.slice(2);
const page = new URL(address);
appendFileSync(process.env.VELDRIX_TEST_OPENED, `${page.origin}${page.pathname} ${[...page.searchParams.keys()].join(",")}\n`);

const html = await (await fetch(page)).text();
const callback = html.match(/href="(veldrix:[^"]*)"/)[1].replaceAll("&amp;", "&");

const entry = readFileSync(join(process.env.XDG_DATA_HOME, "applications/veldrix-url-handler.desktop"), "utf8");
const exec = entry.match(/^Exec="([^"]*)" %u$/m)[1];
spawn(exec, [callback], { detached: true, stdio: "ignore" }).unref();
