import { useEffect, useRef, useState } from "react";
import { copyText, cutText, pasteText, selectAllText } from "./textActions";
import { isTextField, type TextField } from "./textField";

const MENU_WIDTH = 160;
const MENU_HEIGHT = 168; // for placement only; the real height follows the items
const EDGE_MARGIN = 8;

const ITEMS: { label: string; action: (field: TextField) => Promise<void> }[] = [
  { label: "کپی", action: copyText },
  { label: "چسباندن", action: pasteText },
  { label: "برش", action: cutText },
  { label: "انتخاب همه", action: selectAllText },
];

interface OpenMenu {
  x: number;
  y: number;
  target: TextField;
}

/**
 * The page's own right-click menu. The web view's menu never shows; on a text field this one
 * offers the clipboard actions, anywhere else a right-click shows nothing.
 */
export function ContextMenu() {
  const [openMenu, setOpenMenu] = useState<OpenMenu | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const close = () => setOpenMenu(null);
    const outsideMenu = (target: EventTarget | null) =>
      !(target instanceof Node && menuRef.current?.contains(target));

    const onContextMenu = (event: MouseEvent) => {
      event.preventDefault();
      if (!isTextField(event.target)) {
        close();
        return;
      }
      setOpenMenu({
        x: Math.max(EDGE_MARGIN, Math.min(event.clientX, window.innerWidth - MENU_WIDTH - EDGE_MARGIN)),
        y: Math.max(EDGE_MARGIN, Math.min(event.clientY, window.innerHeight - MENU_HEIGHT - EDGE_MARGIN)),
        target: event.target,
      });
    };
    const onPointerDown = (event: PointerEvent) => {
      if (outsideMenu(event.target)) close();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    const onScroll = (event: Event) => {
      if (outsideMenu(event.target)) close();
    };

    window.addEventListener("contextmenu", onContextMenu);
    window.addEventListener("pointerdown", onPointerDown);
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", close);
    return () => {
      window.removeEventListener("contextmenu", onContextMenu);
      window.removeEventListener("pointerdown", onPointerDown);
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", close);
    };
  }, []);

  if (!openMenu) return null;

  const run = (action: (field: TextField) => Promise<void>) => {
    // Closes whatever menu is open once the action has run; a failed clipboard write leaves it open.
    action(openMenu.target).then(
      () => setOpenMenu(null),
      () => undefined,
    );
  };

  return (
    <div
      ref={menuRef}
      role="menu"
      dir="rtl"
      style={{ left: openMenu.x, top: openMenu.y, width: MENU_WIDTH }}
      className="fixed z-50 overflow-hidden rounded-xl border border-white/10 bg-[#0b1a14]/95 py-1 text-[11px] text-text/90 shadow-[0_18px_40px_-12px_rgba(0,0,0,0.9),0_0_0_1px_rgba(52,211,153,0.06)] backdrop-blur"
    >
      {ITEMS.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className="block w-full px-4 py-2 text-right transition hover:bg-emerald-400/10 hover:text-emerald-200"
          onClick={() => run(item.action)}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
