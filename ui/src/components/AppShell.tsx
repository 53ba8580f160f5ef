import type { ReactNode } from "react";

/** The window's own frame: a full-height column inside the rounded dark block (`app-shell`). */
export function AppShell({ children }: { children: ReactNode }) {
  return <div className="app-shell relative flex h-full flex-col">{children}</div>;
}
