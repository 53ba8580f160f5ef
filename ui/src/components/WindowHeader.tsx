import type { ReactNode } from "react";

/** The header by which the frameless window is dragged; controls inside it carry `app-no-drag`. */
export function WindowHeader({ children, inert }: { children?: ReactNode; inert?: boolean }) {
  return (
    <header
      inert={inert}
      className="app-drag flex items-center justify-between gap-3 border-b border-white/10 bg-[#0b100f]/85 px-4 py-2.5 backdrop-blur"
    >
      {children}
    </header>
  );
}
