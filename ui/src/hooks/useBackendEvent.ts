import { useEffect, useRef } from "react";
import { listen, type EventHandler, type Unlisten } from "../bridge";

/**
 * Keeps exactly one subscription to a backend event while `active` is truthy, and makes it anew
 * when `active` changes to another value (a new user, say). Events reach the latest handler.
 *
 * Subscribing is asynchronous: a subscription that arrives after its effect was cleaned up (as
 * under the component library's strict mode, which runs effects twice) is released at once.
 */
export function useBackendEvent(event: string, handler: EventHandler, active: unknown = true): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });

  useEffect(() => {
    if (!active) return;
    let released = false;
    let unlisten: Unlisten | undefined;
    listen(event, (payload) => {
      if (!released) latest.current(payload);
    }).then(
      (stop) => {
        if (released) stop();
        else unlisten = stop;
      },
      // A refused subscription leaves the page without this event; there is no one to tell.
      () => undefined,
    );
    return () => {
      released = true;
      unlisten?.();
    };
  }, [event, active]);
}
