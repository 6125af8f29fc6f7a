#!/usr/bin/env python3
"""Draws the splash screen and the application icon of Quadrel.

Writes res/splash.png and res/plexaProject.ico (an icon file holding one
PNG picture). Run by hand when the pictures change; the outputs are committed.
"""
import os
import struct
import zlib


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def inside_quad(x, y, quad):
    # Point in a convex quadrilateral given clockwise.
    sign = None
    for i in range(4):
        (x1, y1), (x2, y2) = quad[i], quad[(i + 1) % 4]
        cross = (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)
        s = cross >= 0
        if sign is None:
            sign = s
        elif s != sign:
            return False
    return True


def logo(x, y, size, ox=0, oy=0):
    s = size
    outer = [(ox + 0.15 * s, oy + 0.25 * s), (ox + 0.85 * s, oy + 0.10 * s),
             (ox + 0.75 * s, oy + 0.85 * s), (ox + 0.25 * s, oy + 0.75 * s)]
    inner = [(ox + 0.30 * s, oy + 0.35 * s), (ox + 0.70 * s, oy + 0.27 * s),
             (ox + 0.64 * s, oy + 0.70 * s), (ox + 0.37 * s, oy + 0.63 * s)]
    return inside_quad(x, y, outer) and not inside_quad(x, y, inner)


def splash_pixel(x, y):
    w, h = 480, 270
    t = y / h
    r, g, b = int(20 + 30 * t), int(40 + 50 * t), int(80 + 90 * t)
    if logo(x, y, 180, 30, 45):
        r, g, b = 240, 170, 40
    # a thin line under the logo area, like a ruler
    if 230 <= y <= 232 and 30 <= x <= w - 30:
        r, g, b = 200, 210, 230
    return (r, g, b, 255)


def icon_pixel(x, y):
    if logo(x, y, 64):
        return (240, 170, 40, 255)
    return (0, 0, 0, 0)


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    with open(os.path.join(here, "splash.png"), "wb") as f:
        f.write(png(480, 270, splash_pixel))
    picture = png(64, 64, icon_pixel)
    # ICONDIR + one ICONDIRENTRY pointing at the PNG data.
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 64, 64, 0, 0, 1, 32, len(picture), 6 + 16)
    with open(os.path.join(here, "plexaProject.ico"), "wb") as f:
        f.write(header + entry + picture)


if __name__ == "__main__":
    main()
