#!/usr/bin/env python3
"""Draws the plot dialog's orientation pictures: a sheet, portrait or landscape,
with an arrow that shows where the drawing's top goes (down when upside-down).
Writes orientation_p.png, orientation_l.png, orientation_p_rev.png and
orientation_l_rev.png (32 x 32, white background) into the folder given."""
import struct
import sys
import zlib

SIZE = 32
WHITE, PAPER, INK = (255, 255, 255), (232, 236, 244), (40, 60, 110)


def png(pixels):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def picture(landscape, upside_down):
    pixels = [[WHITE] * SIZE for _ in range(SIZE)]
    w, h = (28, 20) if landscape else (20, 28)
    left, top = (SIZE - w) // 2, (SIZE - h) // 2
    for y in range(top, top + h):
        for x in range(left, left + w):
            edge = x in (left, left + w - 1) or y in (top, top + h - 1)
            pixels[y][x] = INK if edge else PAPER
    cx = SIZE // 2
    shaft_top, shaft_bottom = top + 4, top + h - 5
    for y in range(shaft_top, shaft_bottom + 1):
        pixels[y][cx] = pixels[y][cx - 1] = INK
    tip = shaft_bottom if upside_down else shaft_top
    step = -1 if upside_down else 1
    for i in range(5):
        y = tip + i * step
        for x in range(cx - 1 - i, cx + 1 + i):
            pixels[y][x] = INK
    return pixels


def main(folder):
    for name, landscape, upside_down in (("orientation_p", False, False), ("orientation_l", True, False),
                                         ("orientation_p_rev", False, True), ("orientation_l_rev", True, True)):
        with open(f"{folder}/{name}.png", "wb") as out:
            out.write(png(picture(landscape, upside_down)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
