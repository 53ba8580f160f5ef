import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { sampleRelease } from "../testing/samples";
import { UpdateDialog, type UpdateDialogProps, type UpdatePhase } from "./UpdateDialog";

afterEach(cleanup);

function renderDialog(props: Partial<UpdateDialogProps> = {}) {
  const callbacks = { onUpdate: vi.fn(), onClose: vi.fn() };
  const all = { release: sampleRelease(), phase: "available" as UpdatePhase, progress: 0, error: null, ...callbacks, ...props };
  const view = render(<UpdateDialog {...all} />);
  return { ...callbacks, rerender: (more: Partial<UpdateDialogProps>) => view.rerender(<UpdateDialog {...all} {...more} />) };
}

const mainButton = () => screen.getAllByRole("button").find((button) => button.querySelector(".lucide-download"))!;

describe("closing", () => {
  it.each([
    [false, "available", true, "به‌روزرسانی"],
    [false, "downloading", false, "در حال دانلود…"],
    [false, "error", true, "تلاش دوباره"],
    [true, "available", false, "به‌روزرسانی"],
    [true, "downloading", false, "در حال دانلود…"],
    [true, "error", false, "تلاش دوباره"],
  ] as [boolean, UpdatePhase, boolean, string][])(
    "mandatory %s in phase %s: closable %s",
    (mandatory, phase, closable, label) => {
      const { onClose } = renderDialog({ release: sampleRelease({ mandatory }), phase });
      expect(mainButton().textContent).toBe(label);
      expect((mainButton() as HTMLButtonElement).disabled).toBe(phase === "downloading");
      expect(screen.queryByRole("button", { name: "بستن" }) !== null).toBe(closable);
      expect(screen.queryByRole("button", { name: "بعداً" }) !== null).toBe(closable);
      fireEvent.keyDown(window, { key: "Escape" });
      fireEvent.click(screen.getByRole("presentation"));
      expect(onClose).toHaveBeenCalledTimes(closable ? 1 : 0);
    },
  );

  it.each(["بستن", "بعداً"])("%s calls onClose once", (label) => {
    const { onClose, onUpdate } = renderDialog();
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onUpdate).not.toHaveBeenCalled();
  });

  it("listens for Escape only while closable", () => {
    const { onClose, rerender } = renderDialog({ phase: "downloading" });
    fireEvent.keyDown(window, { key: "Escape" });
    rerender({ phase: "error" });
    fireEvent.keyDown(window, { key: "Escape" });
    rerender({ phase: "downloading" });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("content", () => {
  it("is a labelled modal dialog whose title runs version and text together", () => {
    renderDialog({ release: sampleRelease({ version: "2.0.0" }) });
    const dialog = screen.getByRole("dialog", { name: "نسخه 2.0.0 آماده است" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByText("برای دریافت نسخه جدید، به‌روزرسانی را شروع کنید.")).toBeTruthy();
  });

  it("tells that a mandatory release must be installed", () => {
    renderDialog({ release: sampleRelease({ mandatory: true }) });
    expect(screen.getByText("این به‌روزرسانی اجباری است و تا نصب آن امکان استفاده از برنامه نیست.")).toBeTruthy();
  });

  it.each([
    [0, "0%", "0%"],
    [42, "42%", "42%"],
    [100, "100%", "100%"],
  ])("shows progress %i as a bar and a number, left to right", (progress, width, number) => {
    renderDialog({ phase: "downloading", progress });
    const bar = screen.getByRole("progressbar", { name: "پیشرفت دانلود" });
    expect([bar.getAttribute("aria-valuemin"), bar.getAttribute("aria-valuemax"), bar.getAttribute("aria-valuenow")]).toEqual([
      "0",
      "100",
      String(progress),
    ]);
    expect((bar.firstElementChild as HTMLElement).style.width).toBe(width);
    const shown = screen.getByText(number);
    expect(shown.getAttribute("dir")).toBe("ltr");
  });

  it("has no progress outside the download", () => {
    renderDialog({ phase: "error", progress: 50 });
    expect(screen.queryByRole("progressbar")).toBeNull();
  });

  it("leaves out an empty changelog and an empty failure text", () => {
    renderDialog({ release: sampleRelease({ changelog: "" }), error: "" });
    const dialog = screen.getByRole("dialog");
    expect(dialog.querySelector(".whitespace-pre-line")).toBeNull();
    expect(dialog.querySelector(".text-rose-200")).toBeNull();
  });

  it("shows a failure text whatever the phase", () => {
    renderDialog({ phase: "available", error: "فایل به‌روزرسانی معتبر نیست." });
    expect(screen.getByText("فایل به‌روزرسانی معتبر نیست.")).toBeTruthy();
  });

  it("keeps the changelog's line breaks", () => {
    renderDialog();
    expect(screen.getByText(/پشتیبانی از شبکه‌های جدید/).textContent).toBe(sampleRelease().changelog);
  });
});

describe("the main button", () => {
  it("takes the focus once, when first shown, and calls onUpdate", () => {
    const { onUpdate, rerender } = renderDialog();
    expect(document.activeElement).toBe(mainButton());
    fireEvent.click(mainButton());
    expect(onUpdate).toHaveBeenCalledTimes(1);

    (screen.getByRole("button", { name: "بعداً" }) as HTMLButtonElement).focus();
    rerender({ phase: "error", error: "خطا" });
    expect(document.activeElement?.textContent).toBe("بعداً");
  });
});
