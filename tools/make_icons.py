#!/usr/bin/env python3
"""Draws the application picture (a page with text lines on the theme colour) as PNG files
at 128, 512 and 1024 pixels, each with a double-resolution @2x version, into resources/."""
import os
import struct
import sys
import zlib

THEME = (0x03, 0x3C, 0x73)
PAGE = (0xF8, 0xF9, 0xFA)
INK = (0x03, 0x3C, 0x73)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(u, v):
    """Colour with alpha at unit coordinates (u, v) in [0, 1)."""
    if not inside_rounded(u, v, 0.04, 0.04, 0.96, 0.96, 0.2):
        return (0, 0, 0, 0)
    if inside_rounded(u, v, 0.26, 0.18, 0.74, 0.82, 0.05):
        for top in (0.30, 0.42, 0.54, 0.66):
            right = 0.62 if top == 0.66 else 0.66
            if inside_rounded(u, v, 0.34, top, right, top + 0.05, 0.02):
                return INK + (255,)
        return PAGE + (255,)
    return THEME + (255,)


def render(size):
    rows = []
    samples = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sx, sy in samples:
                c = pixel((x + sx) / size, (y + sy) / size)
                a = c[3]
                acc[0] += c[0] * a
                acc[1] += c[1] * a
                acc[2] += c[2] * a
                acc[3] += a
            alpha = acc[3] // 4
            if acc[3]:
                row += bytes((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], alpha))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, size, data):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(data, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    for base in (128, 512, 1024):
        for scale, suffix in ((1, ""), (2, "@2x")):
            size = base * scale
            write_png(os.path.join(out, f"icon{base}{suffix}.png"), size, render(size))


if __name__ == "__main__":
    main()
