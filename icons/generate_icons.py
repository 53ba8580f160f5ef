#!/usr/bin/env python3
"""Draws the Veldrix application icon and writes the icon files of this folder.

The mark is an emerald shield carrying a dark globe, on a dark rounded square that matches the
page's frame (#0a0e0d with a green glow). Every size is drawn from the same shapes with signed
distance functions, so small sizes stay sharp instead of being scaled down.

Writes: 32x32.png and 128x128.png (bundle icons), veldrix.png (the 256-pixel image, also the
page's logo) and icon.ico (PNG images of 16, 24, 32, 48, 64 and 256 pixels: Windows icon group
32512). Only the standard library is used: python3 icons/generate_icons.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICO_SIZES = (16, 24, 32, 48, 64, 256)

# Colours: the page's frame and its emerald accent.
FRAME_TOP = (0x0e, 0x15, 0x12)
FRAME_BOTTOM = (0x07, 0x0a, 0x09)
GLOW = (74, 222, 128)
SHIELD_TOP = (0x6e, 0xe7, 0xb7)
SHIELD_BOTTOM = (0x10, 0xb9, 0x81)
GLOBE = (0x0a, 0x0e, 0x0d)

# Geometry in units of the icon's side, y downwards.
FRAME_INSET = 0.035
FRAME_RADIUS = 0.22
CX = 0.5
SHIELD_TOP_Y = 0.19
SHIELD_MID_Y = 0.47
SHIELD_BOTTOM_Y = 0.85
SHIELD_HALF_WIDTH = 0.275
SHIELD_CORNER = 0.06
GLOBE_CY = 0.47
GLOBE_R = 0.145


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rounded_box(px, py, cx, cy, hw, hh, r_top, r_bottom):
    """Distance to a box centred at (cx, cy) whose top and bottom corners have their own radius."""
    x, y = abs(px - cx), py - cy
    r = r_top if y < 0 else r_bottom
    qx, qy = x - hw + r, abs(y) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def shield(px, py):
    """A flat-topped shield: straight sides down to SHIELD_MID_Y, then two arcs that meet in a point."""
    half_height = (SHIELD_MID_Y - SHIELD_TOP_Y) / 2
    upper = rounded_box(px, py, CX, SHIELD_TOP_Y + half_height, SHIELD_HALF_WIDTH, half_height, SHIELD_CORNER, 0.0)
    w, h = SHIELD_HALF_WIDTH, SHIELD_BOTTOM_Y - SHIELD_MID_Y
    radius = (w * w + h * h) / (2 * w)  # arcs tangent to the sides, through the bottom point
    left = circle(px, py, CX - w + radius, SHIELD_MID_Y, radius)
    right = circle(px, py, CX + w - radius, SHIELD_MID_Y, radius)
    # The arcs lie inside the straight sides above SHIELD_MID_Y, so the two parts overlap without a seam.
    lower = max(left, right, SHIELD_TOP_Y + 0.1 - py)
    return min(upper, lower)


def globe(px, py, stroke, detailed):
    """A globe drawn as lines: its outline, the equator and, when detailed, one meridian ellipse."""
    outline = abs(circle(px, py, CX, GLOBE_CY, GLOBE_R)) - stroke / 2
    # Distance to the ellipse to first order: its implicit function over the length of its gradient.
    rx, ry = GLOBE_R * 0.45, GLOBE_R
    dx, dy = px - CX, py - GLOBE_CY
    f = (dx / rx) ** 2 + (dy / ry) ** 2 - 1.0
    gradient = math.hypot(2 * dx / (rx * rx), 2 * dy / (ry * ry))
    meridian = abs(f) / max(gradient, 1e-9) - stroke / 2
    equator = rounded_box(px, py, CX, GLOBE_CY, GLOBE_R, stroke / 2, 0.0, 0.0)
    return min(outline, meridian, equator) if detailed else min(outline, equator)


def over(dst, color, alpha):
    """Source-over of a straight-alpha colour onto a straight-alpha pixel."""
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    blend = [(color[i] * alpha + (r, g, b)[i] * a * (1 - alpha)) / out_a for i in range(3)]
    return (blend[0], blend[1], blend[2], out_a)


def coverage(distance, size):
    """Anti-aliased coverage of a shape from its signed distance, one pixel wide."""
    return clamp(0.5 - distance * size)


def render(size):
    pixel = 1.0 / size
    # Lines keep at least about one pixel at the small sizes.
    stroke = max(0.034, 1.15 * pixel)
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            x, y = (i + 0.5) * pixel, (j + 0.5) * pixel
            px = (0.0, 0.0, 0.0, 0.0)

            half = 0.5 - FRAME_INSET
            frame = rounded_box(x, y, 0.5, 0.5, half, half, FRAME_RADIUS, FRAME_RADIUS)
            frame_cover = coverage(frame, size)
            if frame_cover > 0:
                t = clamp((x * 0.25 + y) / 1.25)
                base = mix(FRAME_TOP, FRAME_BOTTOM, t)
                glow = clamp(1.0 - math.hypot(x - 0.85, y - 0.05) / 0.75) ** 2 * 0.22
                px = over(px, mix(base, GLOW, glow), frame_cover)
                if size >= 48:  # a faint rim, as the page's frame has
                    rim = abs(frame) - 0.5 * pixel
                    px = over(px, (255, 255, 255), coverage(rim, size) * 0.09 * frame_cover)

            halo = shield(x, y)
            if 0 < halo < 0.08:
                px = over(px, GLOW, (1 - halo / 0.08) ** 2 * 0.25 * frame_cover)
            shield_cover = coverage(halo, size)
            if shield_cover > 0:
                t = clamp((y - SHIELD_TOP_Y) / (SHIELD_BOTTOM_Y - SHIELD_TOP_Y))
                px = over(px, mix(SHIELD_TOP, SHIELD_BOTTOM, t), shield_cover)
                # Below 32 pixels the meridian would blur the globe into a blot.
                px = over(px, GLOBE, coverage(globe(x, y, stroke, size >= 32), size) * shield_cover)

            r, g, b, a = px
            row += bytes((round(clamp(r, 0, 255)), round(clamp(g, 0, 255)), round(clamp(b, 0, 255)),
                          round(clamp(a) * 255)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico(images):
    """An ICO file holding PNG images as they are, in the given order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def main():
    images = {size: png(size, render(size)) for size in sorted(set(ICO_SIZES) | {128})}
    write("32x32.png", images[32])
    write("128x128.png", images[128])
    write("veldrix.png", images[256])
    write("icon.ico", ico([(size, images[size]) for size in ICO_SIZES]))


if __name__ == "__main__":
    main()
