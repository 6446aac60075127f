#!/usr/bin/env python3
"""Draws the program icon and writes the files in icons/.

A rounded dark square in the start page's background colour with a stylised "V": the left
arm in the page's teal accent, the right arm in its blue accent. Each size is drawn on its
own (supersampled for anti-aliasing) so that small sizes stay crisp. Standard library only;
the output is deterministic, so running it again changes no committed file.

    tools/make-icons.py [OUTPUT_DIR]   (default: icons/ beside this script's folder)
"""

import struct
import sys
import zlib
from pathlib import Path

BACKGROUND = (0x04, 0x0D, 0x20)
TEAL = (0x08, 0xD7, 0xBD)
BLUE = (0x00, 0x50, 0xE6)

SUPERSAMPLE = 4

# Geometry in units of the icon's side.
SQUARE_INSET = 0.03
SQUARE_RADIUS = 0.21
STROKE_RADIUS = 0.078
LEFT_TOP = (0.285, 0.285)
RIGHT_TOP = (0.715, 0.285)
BOTTOM = (0.5, 0.72)

PNG_FILES = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}
ICO_SIZES = (16, 24, 32, 48, 64, 256)


def inside_rounded_square(x, y):
    """Whether (x, y) lies in the background square with rounded corners."""
    lo, hi = SQUARE_INSET, 1.0 - SQUARE_INSET
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + SQUARE_RADIUS), hi - SQUARE_RADIUS)
    cy = min(max(y, lo + SQUARE_RADIUS), hi - SQUARE_RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= SQUARE_RADIUS**2


def inside_stroke(x, y, a, b):
    """Whether (x, y) lies in the round-capped stroke from a to b."""
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= STROKE_RADIUS**2


def shade(x, y):
    """The colour at one sample point, or None outside the icon."""
    if not inside_rounded_square(x, y):
        return None
    # The blue arm lies over the teal one where they meet at the bottom.
    if inside_stroke(x, y, RIGHT_TOP, BOTTOM):
        return BLUE
    if inside_stroke(x, y, LEFT_TOP, BOTTOM):
        return TEAL
    return BACKGROUND


def draw(size):
    """The icon as rows of straight (not premultiplied) RGBA bytes."""
    n = SUPERSAMPLE
    offsets = [(i + 0.5) / n for i in range(n)]
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = covered = 0
            for oy in offsets:
                for ox in offsets:
                    colour = shade((px + ox) / size, (py + oy) / size)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        covered += 1
            if covered == 0:
                row += b"\0\0\0\0"
            else:
                alpha = round(255 * covered / (n * n))
                row += bytes((round(r / covered), round(g / covered), round(b / covered), alpha))
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def encode_png(rows):
    """An 8-bit RGBA, non-interlaced PNG; every row uses filter 0."""
    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def encode_ico(pngs):
    """An ICO file whose images are stored as PNG; `pngs` maps size to PNG bytes."""
    count = len(pngs)
    header = struct.pack("<HHH", 0, 1, count)
    offset = len(header) + 16 * count
    entries, images = b"", b""
    for size, data in pngs.items():
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return header + entries + images


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "icons"
    out.mkdir(parents=True, exist_ok=True)
    sizes = sorted(set(PNG_FILES.values()) | set(ICO_SIZES))
    pngs = {size: encode_png(draw(size)) for size in sizes}
    for name, size in PNG_FILES.items():
        (out / name).write_bytes(pngs[size])
    (out / "icon.ico").write_bytes(encode_ico({size: pngs[size] for size in ICO_SIZES}))


if __name__ == "__main__":
    main()
