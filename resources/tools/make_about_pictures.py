#!/usr/bin/env python3
"""Draws the close buttons of the About box's legal-information page.

Writes res/close.png and res/close_hover.png: a 20 x 20 cross, grey and, under
the mouse, white on a blue disc. Run by hand when the pictures change; the
outputs are committed.
"""
import math
import os
import struct
import zlib

SIZE = 20


def write_png(path, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for rgba in row:
            raw.extend(rgba)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def coverage(distance, half_width):
    # Anti-aliased edge one pixel wide.
    return max(0.0, min(1.0, half_width + 0.5 - distance))


def blend(under, over, alpha):
    # Source-over of two straight-alpha colours.
    out_a = alpha + under[3] * (1 - alpha)
    if out_a == 0:
        return (0, 0, 0, 0)
    rgb = [(over[i] * alpha + under[i] * under[3] * (1 - alpha)) / out_a for i in range(3)]
    return tuple(int(round(c)) for c in rgb) + (out_a,)


def cross(colour, disc):
    rows = []
    lo, hi = 6.0, 14.0
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            pixel = (0, 0, 0, 0.0)
            if disc:
                d = math.hypot(px - SIZE / 2, py - SIZE / 2)
                pixel = blend(pixel, disc, coverage(d, 9.0) if d > 8.5 else 1.0)
            d = min(segment_distance(px, py, lo, lo, hi, hi), segment_distance(px, py, lo, hi, hi, lo))
            pixel = blend(pixel, colour, coverage(d, 1.1))
            row.append(bytes(pixel[:3]) + bytes([int(round(pixel[3] * 255))]))
        rows.append(row)
    return rows


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
write_png(os.path.join(here, "close.png"), cross((205, 205, 205), None))
write_png(os.path.join(here, "close_hover.png"), cross((255, 255, 255), (63, 124, 247)))
