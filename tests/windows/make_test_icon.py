#!/usr/bin/env python3
"""Writes the test icons of the default-window-icon tests, 32 px square, one entry each:

    make_test_icon.py alpha-zero OUTPUT.ico   32-bit BMP entry whose alpha is 0 everywhere, with a
                                              mask: transparent in the 8 left columns and the 4
                                              top rows, opaque elsewhere; colour (R, G, B) =
                                              (0x80, 4 * row, 4 * column)
    make_test_icon.py monochrome OUTPUT.ico   1-bit entry (no colour bitmap once loaded)
"""

import struct
import sys

SIZE = 32


def transparent(x, y):
    return x < 8 or y < 4


def mask_rows(bit_of):
    """1-bit rows, bottom-up, each padded to 4 bytes (32 px are exactly 4)."""
    rows = bytearray()
    for y in reversed(range(SIZE)):
        for byte in range(SIZE // 8):
            value = 0
            for bit in range(8):
                if bit_of(byte * 8 + bit, y):
                    value |= 0x80 >> bit
            rows.append(value)
    return bytes(rows)


def header(bit_count, colours):
    # BITMAPINFOHEADER; the height counts the colour and the mask halves.
    return struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, bit_count, 0, 0, 0, 0, colours, 0)


def alpha_zero_image():
    pixels = bytearray()
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            pixels += bytes((4 * x, 4 * y, 0x80, 0))  # blue, green, red, alpha
    return header(32, 0) + bytes(pixels) + mask_rows(transparent)


def monochrome_image():
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    return header(1, 2) + palette + mask_rows(lambda x, y: (x + y) % 2) + mask_rows(transparent)


def icon_file(image, bit_count, colours):
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, colours, 0, 1, bit_count, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("alpha-zero", "monochrome"):
        sys.exit(__doc__)
    if sys.argv[1] == "alpha-zero":
        data = icon_file(alpha_zero_image(), 32, 0)
    else:
        data = icon_file(monochrome_image(), 1, 2)
    with open(sys.argv[2], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
