import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Banner, type BannerTone } from "./Banner";

afterEach(cleanup);

const ROW = "flex items-start gap-2 rounded-2xl border px-3 py-2.5 text-[11px] leading-5";

describe("Banner", () => {
  it.each([
    [
      "warning",
      "border-amber-400/25 bg-amber-400/[0.07] text-amber-100",
      "border-amber-400/25 bg-amber-400/10 text-amber-300",
      "lucide-triangle-alert",
    ],
    [
      "info",
      "border-emerald-400/25 bg-emerald-400/[0.07] text-emerald-100",
      "border-emerald-400/25 bg-emerald-400/10 text-emerald-300",
      "lucide-info",
    ],
    [
      "error",
      "border-rose-400/25 bg-rose-500/[0.08] text-rose-100",
      "border-rose-400/25 bg-rose-500/10 text-rose-300",
      "lucide-circle-x",
    ],
  ] as const)("renders the %s tone", (tone: BannerTone, box, chip, icon) => {
    render(<Banner message="پیام" tone={tone} />);
    const row = screen.getByRole("status");
    expect(row.className).toBe(`${ROW} ${box}`);
    const [chipElement, message] = [...row.children];
    expect(chipElement.className).toBe(`icon-chip mt-0.5 h-5 w-5 ${chip}`);
    expect(chipElement.querySelector("svg")?.classList).toContain(icon);
    expect(chipElement.querySelector("svg")?.classList).toContain("h-3");
    expect(message.className).toBe("break-words pt-0.5");
    expect(message.textContent).toBe("پیام");
  });

  it("is a warning without a tone", () => {
    render(<Banner message="هشدار" />);
    expect(screen.getByRole("status").className).toContain("text-amber-100");
    expect(screen.getByRole("status").querySelector("svg")?.classList).toContain("lucide-triangle-alert");
  });

  it("has no close button without onClose", () => {
    render(<Banner message="پیام" tone="info" />);
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.getByRole("status").children).toHaveLength(2);
  });

  it("has a close button, last in the row, that calls onClose and nothing else", () => {
    const onClose = vi.fn();
    render(<Banner message="پیام" tone="error" onClose={onClose} />);
    const button = screen.getByRole("button", { name: "بستن" });
    expect(button.getAttribute("type")).toBe("button");
    expect(button.className).toBe("-me-1 ms-auto shrink-0 rounded-lg p-1 transition hover:bg-white/10");
    expect(screen.getByRole("status").lastElementChild).toBe(button);
    fireEvent.click(button);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledWith();
  });
});
