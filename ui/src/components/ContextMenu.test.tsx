import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeHost } from "../testing/fakeHost";
import { installFakeHost } from "../testing/installFakeHost";
import { ContextMenu } from "./ContextMenu";

const WRITE = "plugin:clipboard-manager|write_text";
const READ = "plugin:clipboard-manager|read_text";

/** A screen with controlled text fields: a change that the component library misses shows in `state`. */
function Fixture() {
  const [value, setValue] = useState("سلام دنیا");
  const [notes, setNotes] = useState("یادداشت");
  return (
    <div>
      <input aria-label="field" value={value} onChange={(event) => setValue(event.target.value)} />
      <output data-testid="state">{value}</output>
      <textarea aria-label="notes" value={notes} onChange={(event) => setNotes(event.target.value)} />
      <output data-testid="notes-state">{notes}</output>
      <input aria-label="email" type="email" defaultValue="a@b" />
      <p>متن ساده</p>
      <div data-testid="scroller" />
      <ContextMenu />
    </div>
  );
}

let host: FakeHost;
let clipboard: string;
const viewport = { width: window.innerWidth, height: window.innerHeight };

beforeEach(() => {
  clipboard = "";
  host = installFakeHost({
    [WRITE]: (args) => {
      clipboard = String(args.text);
      return { value: null };
    },
    [READ]: () => ({ value: clipboard }),
  });
});

afterEach(() => {
  cleanup();
  window.innerWidth = viewport.width;
  window.innerHeight = viewport.height;
  vi.useRealTimers();
});

const field = () => screen.getByLabelText("field") as HTMLInputElement;
const menu = () => screen.queryByRole("menu");
const item = (label: string) => screen.getByRole("menuitem", { name: label });
/** Lets pending clipboard calls answer and the menu re-render. */
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

function rightClick(target: Element, clientX = 40, clientY = 60): boolean {
  let notPrevented = true;
  act(() => {
    notPrevented = fireEvent.contextMenu(target, { clientX, clientY });
  });
  return notPrevented;
}

function select(target: HTMLInputElement | HTMLTextAreaElement, start: number, end: number) {
  target.focus();
  target.setSelectionRange(start, end);
}

async function choose(label: string) {
  fireEvent.pointerDown(item(label));
  fireEvent.click(item(label));
  await settle();
}

describe("ContextMenu opening", () => {
  it("suppresses the web view's menu everywhere and shows none outside text fields", () => {
    render(<Fixture />);
    expect(rightClick(screen.getByText("متن ساده"))).toBe(false);
    expect(rightClick(document.body)).toBe(false);
    expect(menu()).toBeNull();
  });

  it.each([
    ["a single-line input", "field"],
    ["a text area", "notes"],
  ])("opens on %s with its four items", (_case, label) => {
    render(<Fixture />);
    expect(rightClick(screen.getByLabelText(label))).toBe(false);
    const opened = menu()!;
    expect(opened.getAttribute("dir")).toBe("rtl");
    expect(opened.style.width).toBe("160px");
    expect(opened.className).toBe(
      "fixed z-50 overflow-hidden rounded-xl border border-white/10 bg-[#0b1a14]/95 py-1 text-[11px] text-text/90 shadow-[0_18px_40px_-12px_rgba(0,0,0,0.9),0_0_0_1px_rgba(52,211,153,0.06)] backdrop-blur",
    );
    const items = screen.getAllByRole("menuitem");
    expect(items.map((button) => button.textContent)).toEqual(["کپی", "چسباندن", "برش", "انتخاب همه"]);
    for (const button of items) {
      expect(button.getAttribute("type")).toBe("button");
      expect(button.className).toBe(
        "block w-full px-4 py-2 text-right transition hover:bg-emerald-400/10 hover:text-emerald-200",
      );
    }
  });

  it.each([
    ["inside the viewport", 380, 600, 100, 120, "100px", "120px"],
    ["20 px from the right edge", 380, 600, 360, 120, "212px", "120px"],
    ["near the bottom edge", 380, 600, 100, 590, "100px", "424px"],
    ["at the top left corner", 380, 600, 2, 3, "8px", "8px"],
    ["in a viewport too small for the menu", 100, 120, 60, 70, "8px", "8px"],
  ])("places the menu %s", (_case, width, height, x, y, left, top) => {
    window.innerWidth = width;
    window.innerHeight = height;
    render(<Fixture />);
    rightClick(field(), x, y);
    expect(menu()!.style.left).toBe(left);
    expect(menu()!.style.top).toBe(top);
  });

  it("moves an open menu to a new place and field", async () => {
    render(<Fixture />);
    rightClick(field(), 40, 60);
    rightClick(screen.getByLabelText("notes"), 70, 90);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(menu()!.style.left).toBe("70px");
    await choose("انتخاب همه");
    const notes = screen.getByLabelText("notes") as HTMLTextAreaElement;
    expect([notes.selectionStart, notes.selectionEnd]).toEqual([0, notes.value.length]);
  });
});

describe("ContextMenu closing", () => {
  it.each([
    ["a pointer-down outside the menu", () => fireEvent.pointerDown(screen.getByText("متن ساده"))],
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["a scroll of any element outside the menu", () => fireEvent.scroll(screen.getByTestId("scroller"))],
    ["a scroll of the page", () => fireEvent.scroll(window)],
    ["a resize of the window", () => fireEvent(window, new Event("resize"))],
    ["a right-click outside a text field", () => fireEvent.contextMenu(screen.getByText("متن ساده"))],
  ])("on %s", (_case, trigger) => {
    render(<Fixture />);
    rightClick(field());
    act(() => {
      trigger();
    });
    expect(menu()).toBeNull();
  });

  it.each([
    ["a pointer-down on an item", () => fireEvent.pointerDown(item("کپی"))],
    ["a scroll inside the menu", () => fireEvent.scroll(menu()!)],
    ["another key", () => fireEvent.keyDown(window, { key: "Enter" })],
  ])("stays open on %s", (_case, trigger) => {
    render(<Fixture />);
    rightClick(field());
    act(() => {
      trigger();
    });
    expect(menu()).not.toBeNull();
  });

  it("leaves Escape to other window listeners too", () => {
    const dialogEscape = vi.fn();
    window.addEventListener("keydown", dialogEscape);
    render(<Fixture />);
    rightClick(field());
    act(() => {
      fireEvent.keyDown(window, { key: "Escape" });
    });
    window.removeEventListener("keydown", dialogEscape);
    expect(dialogEscape).toHaveBeenCalledTimes(1);
  });

  it("stays open until the item's action has run", async () => {
    vi.useFakeTimers();
    host.answer(WRITE, (args) => {
      clipboard = String(args.text);
      return { value: null, delayMs: 500 };
    });
    render(<Fixture />);
    rightClick(field());
    fireEvent.pointerDown(item("کپی"));
    fireEvent.click(item("کپی"));
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(menu()).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(menu()).toBeNull();
    expect(clipboard).toBe("سلام دنیا");
  });

  it("removes its window listeners when unmounted", () => {
    const { unmount } = render(<Fixture />);
    unmount();
    expect(fireEvent.contextMenu(document.body)).toBe(true);
  });
});

describe("ContextMenu actions", () => {
  it.each([
    ["a selection", 0, 4, "سلام"],
    ["an empty selection as the whole value", 2, 2, "سلام دنیا"],
  ])("copy copies %s and closes", async (_case, start, end, copied) => {
    render(<Fixture />);
    select(field(), start, end);
    rightClick(field());
    await choose("کپی");
    expect(clipboard).toBe(copied);
    expect(host.calls.filter((call) => call.name === WRITE).map((call) => call.args)).toEqual([{ text: copied }]);
    expect(menu()).toBeNull();
    expect(field().value).toBe("سلام دنیا");
  });

  it("paste replaces the selection, puts the caret after it and tells the component library", async () => {
    clipboard = "جهان";
    render(<Fixture />);
    select(field(), 5, 9);
    rightClick(field());
    await choose("چسباندن");
    expect(host.calls.filter((call) => call.name === READ).map((call) => call.args)).toEqual([{}]);
    expect(field().value).toBe("سلام جهان");
    expect(screen.getByTestId("state").textContent).toBe("سلام جهان");
    expect([field().selectionStart, field().selectionEnd]).toEqual([9, 9]);
    expect(menu()).toBeNull();
  });

  it("paste into a text area goes through the text area's own value setter", async () => {
    clipboard = " تازه";
    render(<Fixture />);
    const notes = screen.getByLabelText("notes") as HTMLTextAreaElement;
    select(notes, 7, 7);
    rightClick(notes);
    await choose("چسباندن");
    expect(screen.getByTestId("notes-state").textContent).toBe("یادداشت تازه");
  });

  it("paste into a field without selection positions appends at the end", async () => {
    clipboard = "c";
    render(<Fixture />);
    const email = screen.getByLabelText("email") as HTMLInputElement;
    rightClick(email);
    await choose("چسباندن");
    expect(email.value).toBe("a@bc");
    expect(menu()).toBeNull();
  });

  it.each([
    ["an empty clipboard", () => host.answer(READ, { value: "" })],
    ["a failed read", () => host.answer(READ, { error: "clipboard unavailable" })],
  ])("paste with %s inserts nothing and closes", async (_case, script) => {
    script();
    render(<Fixture />);
    const inputs = vi.fn();
    field().addEventListener("input", inputs);
    select(field(), 0, 4);
    rightClick(field());
    await choose("چسباندن");
    expect(field().value).toBe("سلام دنیا");
    expect(inputs).not.toHaveBeenCalled();
    expect(menu()).toBeNull();
  });

  it("cut writes the selection, then removes it and leaves the caret at its start", async () => {
    render(<Fixture />);
    select(field(), 0, 5);
    rightClick(field());
    await choose("برش");
    expect(clipboard).toBe("سلام ");
    expect(screen.getByTestId("state").textContent).toBe("دنیا");
    expect([field().selectionStart, field().selectionEnd]).toEqual([0, 0]);
    expect(menu()).toBeNull();
  });

  it("cut with an empty selection writes the empty text, keeps the value and still announces it", async () => {
    clipboard = "قبلی";
    render(<Fixture />);
    const inputs = vi.fn();
    field().addEventListener("input", inputs);
    select(field(), 3, 3);
    rightClick(field());
    await choose("برش");
    expect(clipboard).toBe("");
    expect(field().value).toBe("سلام دنیا");
    expect(inputs).toHaveBeenCalledTimes(1);
    expect([field().selectionStart, field().selectionEnd]).toEqual([3, 3]);
  });

  it.each([
    ["copy", "کپی"],
    ["cut", "برش"],
  ])("%s stops at a failed clipboard write: field unchanged, menu open", async (_case, label) => {
    host.answer(WRITE, { error: "clipboard unavailable" });
    render(<Fixture />);
    const inputs = vi.fn();
    field().addEventListener("input", inputs);
    select(field(), 0, 4);
    rightClick(field());
    await choose(label);
    expect(field().value).toBe("سلام دنیا");
    expect(inputs).not.toHaveBeenCalled();
    expect(menu()).not.toBeNull();
  });

  it("select all selects the whole value and closes", async () => {
    render(<Fixture />);
    select(field(), 2, 2);
    rightClick(field());
    await choose("انتخاب همه");
    expect([field().selectionStart, field().selectionEnd]).toEqual([0, "سلام دنیا".length]);
    expect(host.calls).toEqual([]);
    expect(menu()).toBeNull();
  });
});
