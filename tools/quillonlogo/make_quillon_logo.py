#!/usr/bin/env python3
"""Draws Quillon's logo picture, all of it made here, and writes it as a PNG:

    python3 tools/quillonlogo/make_quillon_logo.py hosted/quillon/interface/Quillon_Logo.png

The picture is 1536 x 1024 pixels and transparent except for the band at
x 143, y 405, 1257 x 186, which the editor cuts out and draws in its corner:
the word QUILLON in round-capped strokes shaded from pink to sky blue, a
tapered quill stroke sweeping under it, and a few seeded four-point
sparkles. It is written with a palette of 64 entries (the strokes' shades at
eight coverage levels and the sparkles' white), so the file stays small.
The same seed gives the same file byte for byte.
"""
import math
import random
import struct
import sys
import zlib

WIDTH, HEIGHT = 1536, 1024
BAND_X, BAND_Y, BAND_W, BAND_H = 143, 405, 1257, 186
SEED = 0x0C11
PINK, SKY, WHITE = (0xFF, 0x6E, 0xC7), (0x6E, 0xC6, 0xFF), (0xFF, 0xFF, 0xFF)
SHADES, LEVELS = 7, 8          # stroke shades across the band, coverage levels
SPARKLE_LEVELS = 7


def palette():
    """Index 0 is clear; then SHADES x LEVELS stroke entries; then the sparkles."""
    colours, alphas = [(0, 0, 0)], [0]
    for s in range(SHADES):
        t = s / (SHADES - 1)
        c = tuple(round(a + (b - a) * t) for a, b in zip(PINK, SKY))
        for level in range(1, LEVELS + 1):
            colours.append(c)
            alphas.append(round(255 * level / LEVELS))
    for level in range(1, SPARKLE_LEVELS + 1):
        colours.append(WHITE)
        alphas.append(round(255 * level / SPARKLE_LEVELS))
    return colours, alphas


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


class Canvas:
    """Coverage (0..1) of the strokes and of the sparkles over the band."""

    def __init__(self):
        self.stroke = [[0.0] * BAND_W for _ in range(BAND_H)]
        self.spark = [[0.0] * BAND_W for _ in range(BAND_H)]

    def line(self, ax, ay, bx, by, half):
        x0, x1 = int(min(ax, bx) - half - 2), int(max(ax, bx) + half + 2)
        y0, y1 = int(min(ay, by) - half - 2), int(max(ay, by) + half + 2)
        for y in range(max(y0, 0), min(y1, BAND_H)):
            row = self.stroke[y]
            for x in range(max(x0, 0), min(x1, BAND_W)):
                c = half - segment_distance(x + 0.5, y + 0.5, ax, ay, bx, by) + 0.5
                if c > row[x]:
                    row[x] = min(c, 1.0)

    def ring(self, cx, cy, r, half, start=0.0, end=2 * math.pi):
        for y in range(max(int(cy - r - half - 2), 0), min(int(cy + r + half + 2), BAND_H)):
            row = self.stroke[y]
            for x in range(max(int(cx - r - half - 2), 0), min(int(cx + r + half + 2), BAND_W)):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                angle = math.atan2(dy, dx) % (2 * math.pi)
                if not (start <= angle <= end):
                    continue
                c = half - abs(math.sqrt(dx * dx + dy * dy) - r) + 0.5
                if c > row[x]:
                    row[x] = min(c, 1.0)

    def sparkle(self, cx, cy, size):
        reach = int(size) + 2
        for y in range(max(int(cy) - reach, 0), min(int(cy) + reach, BAND_H)):
            row = self.spark[y]
            for x in range(max(int(cx) - reach, 0), min(int(cx) + reach, BAND_W)):
                dx, dy = abs(x + 0.5 - cx), abs(y + 0.5 - cy)
                # Four thin rays: bright where one offset is small and the other within reach.
                c = max(0.0, 1.0 - dx / size) * max(0.0, 1.0 - dy * 4.0 / size)
                c = max(c, max(0.0, 1.0 - dy / size) * max(0.0, 1.0 - dx * 4.0 / size))
                c = max(c, max(0.0, 1.0 - math.hypot(dx, dy) / (size * 0.3)))
                if c > row[x]:
                    row[x] = min(c, 1.0)


def draw_word(canvas):
    top, bottom, half = 22.0, 144.0, 12.0
    height = bottom - top
    mid = (top + bottom) / 2
    r = height / 2
    gap = 40.0
    x = 208.0
    # Q
    canvas.ring(x + r, mid, r, half)
    canvas.line(x + r + 18, mid + 22, x + 2 * r + 8, bottom + 8, half)
    x += 2 * r + gap
    # U
    w = 100.0
    canvas.line(x, top, x, bottom - w / 2, half)
    canvas.line(x + w, top, x + w, bottom - w / 2, half)
    canvas.ring(x + w / 2, bottom - w / 2, w / 2, half, 0.0, math.pi)
    x += w + gap
    # I
    canvas.line(x, top, x, bottom, half)
    x += gap
    # L, L
    for _ in range(2):
        canvas.line(x, top, x, bottom, half)
        canvas.line(x, bottom, x + 78, bottom, half)
        x += 78 + gap
    # O
    canvas.ring(x + r, mid, r, half)
    x += 2 * r + gap
    # N
    canvas.line(x, bottom, x, top, half)
    canvas.line(x, top, x + 100, bottom, half)
    canvas.line(x + 100, bottom, x + 100, top, half)
    return x + 100


def draw_quill(canvas, right):
    """A tapered stroke from below the first letter to past the last one."""
    ax, ay = 110.0, 181.0
    cx, cy = 620.0, 162.0
    bx, by = right + 90.0, 176.0
    steps = 160
    previous = None
    for k in range(steps + 1):
        t = k / steps
        px = (1 - t) ** 2 * ax + 2 * (1 - t) * t * cx + t * t * bx
        py = (1 - t) ** 2 * ay + 2 * (1 - t) * t * cy + t * t * by
        if previous is not None:
            canvas.line(previous[0], previous[1], px, py, 0.8 + 4.2 * math.sin(math.pi * t) ** 1.5)
        previous = (px, py)


def rows(canvas):
    width_of_shade = BAND_W / SHADES
    spark_base = 1 + SHADES * LEVELS
    blank = bytes(WIDTH + 1)
    for y in range(HEIGHT):
        if not BAND_Y <= y < BAND_Y + BAND_H:
            yield blank
            continue
        band_y = y - BAND_Y
        row = bytearray(WIDTH + 1)  # filter byte 0, then the indices
        for x in range(BAND_W):
            s = canvas.stroke[band_y][x]
            p = canvas.spark[band_y][x]
            index = 0
            if s >= p and s > 0.5 / LEVELS:
                shade = min(SHADES - 1, int(x / width_of_shade))
                index = 1 + shade * LEVELS + min(LEVELS, round(s * LEVELS)) - 1
            elif p > 0.5 / SPARKLE_LEVELS:
                index = spark_base + min(SPARKLE_LEVELS, round(p * SPARKLE_LEVELS)) - 1
            row[1 + BAND_X + x] = index
        yield bytes(row)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_quillon_logo.py OUT.png")
    rng = random.Random(SEED)
    canvas = Canvas()
    right = draw_word(canvas)
    draw_quill(canvas, right)
    for _ in range(9):
        canvas.sparkle(rng.uniform(40, BAND_W - 40), rng.uniform(10, BAND_H - 10), rng.uniform(7, 16))
    colours, alphas = palette()
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in colours))
    png += chunk(b"tRNS", bytes(alphas))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows(canvas)), 9))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
