/** Tells the shell and the tests that the page's root has mounted (a load event alone does not). */
export function markReady(): void {
  document.documentElement.dataset.ready = "true";
}
