import { createFakeHost, type Answer, type FakeHost, type Responder } from "./fakeHost";

/** Puts a fresh fake host where the page's bridge looks first; returns it for scripting. */
export function installFakeHost(answers: Record<string, Responder> = {}): FakeHost {
  const host = createFakeHost(answers);
  window.__VELDRIX_HOST__ = host;
  return host;
}

/**
 * The same for a browser page: a script to run before the page's own (Playwright's addInitScript).
 * Answers cross into the page as JSON, so they are fixed answers; script more with `page.evaluate`.
 */
export function fakeHostInitScript(answers: Record<string, Answer> = {}): string {
  return `window.__VELDRIX_HOST__ = (${createFakeHost.toString()})(${JSON.stringify(answers)});`;
}
