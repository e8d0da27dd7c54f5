#!/usr/bin/env python3
"""Draws the toolbar's image strip res/toolbar.png: thirteen 20 x 15 button
images in button order on the transparent colour RGB(1, 1, 1)."""
import math
import os
import struct
import zlib

W, H, N = 20, 15, 13
CLEAR = (1, 1, 1)
INK = (30, 30, 30)
BLUE = (40, 90, 200)
GREEN = (30, 150, 60)
RED = (200, 50, 40)
GREY = (150, 150, 150)
YELLOW = (230, 190, 30)
TEAL = (20, 140, 150)

pixels = [[CLEAR] * (W * N) for _ in range(H)]

# 3 x 5 letters for the axis and help buttons.
LETTERS = {
    "X": ["101", "101", "010", "101", "101"],
    "Y": ["101", "101", "010", "010", "010"],
    "Z": ["111", "001", "010", "100", "111"],
    "?": ["111", "001", "011", "000", "010"],
}


def put(i, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        pixels[y][i * W + x] = c


def line(i, x0, y0, x1, y1, c):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for s in range(steps + 1):
        put(i, round(x0 + (x1 - x0) * s / steps), round(y0 + (y1 - y0) * s / steps), c)


def rect(i, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(i, x, y, c)


def disc(i, cx, cy, r, c):
    for y in range(H):
        for x in range(W):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                put(i, x, y, c)


def letter(i, ch, x0, y0, c, scale=2):
    for row, bits in enumerate(LETTERS[ch]):
        for col, bit in enumerate(bits):
            if bit == "1":
                rect(i, x0 + col * scale, y0 + row * scale, x0 + col * scale + scale - 1,
                     y0 + row * scale + scale - 1, c)


def arrow(i, x0, y0, x1, y1, c):
    line(i, x0, y0, x1, y1, c)
    a = math.atan2(y1 - y0, x1 - x0)
    for d in (2.5, -2.5):
        line(i, x1, y1, round(x1 - 3 * math.cos(a + d / 3)), round(y1 - 3 * math.sin(a + d / 3)), c)


def triangle(i, pts, c):
    (ax, ay), (bx, by), (cx, cy) = pts
    for y in range(H):
        for x in range(W):
            d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
            d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
            d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
            if not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0)):
                put(i, x, y, c)


def axis_button(i, ch):
    letter(i, ch, 2, 2, INK)
    arrow(i, 11, 12, 17, 3, BLUE)


# 0 About
disc(0, 9, 7, 7, BLUE)
letter(0, "?", 6, 2, (255, 255, 255))
# 1 Select a surface individually: one picked facet among others
for x0 in (2, 10):
    triangle(1, [(x0, 12), (x0 + 7, 12), (x0 + 3, 3)], GREY)
triangle(1, [(6, 3), (14, 3), (10, 12)], RED)
# 2 Select region which consists of volume: a box
rect(2, 4, 5, 13, 13, TEAL)
for k in range(4):
    line(2, 4 + k, 4 - k + 1, 13 + k, 4 - k + 1, TEAL)
rect(2, 14, 2, 16, 11, (10, 100, 110))
# 3 Select curved surfaces connecting each other: a bent band
for x in range(2, 18):
    y = round(10 - 6 * math.sin((x - 2) / 15 * math.pi))
    rect(3, x, y, x, y + 3, RED if 7 <= x <= 12 else GREY)
# 4 Where fluid can flow inertially: streams leaving a wall
rect(4, 2, 2, 3, 12, INK)
for y in (4, 7, 10):
    arrow(4, 5, y, 17, y, GREEN)
# 5 Where volume is connected periodically: two walls and a loop
rect(5, 2, 2, 3, 12, INK)
rect(5, 16, 2, 17, 12, INK)
arrow(5, 5, 5, 14, 5, BLUE)
arrow(5, 14, 10, 5, 10, BLUE)
# 6 Start calculation: play and pause
triangle(6, [(3, 2), (3, 12), (10, 7)], GREEN)
rect(6, 12, 2, 13, 12, INK)
rect(6, 16, 2, 17, 12, INK)
# 7 Start animation saved previously: a film strip
rect(7, 2, 2, 17, 12, INK)
for x in range(3, 17, 3):
    put(7, x, 3, (255, 255, 255))
    put(7, x, 11, (255, 255, 255))
rect(7, 4, 5, 8, 9, YELLOW)
rect(7, 11, 5, 15, 9, YELLOW)
# 8, 9, 10 Projections along Z, X and Y
axis_button(8, "Z")
axis_button(9, "X")
axis_button(10, "Y")
# 11 Flip projection: a turn-around arrow
arrow(11, 3, 5, 16, 5, BLUE)
arrow(11, 16, 10, 3, 10, RED)
# 12 Reset procedure: a circular arrow
for a in range(30, 330, 8):
    t = math.radians(a)
    put(12, round(10 + 5 * math.cos(t)), round(7 - 5 * math.sin(t)), RED)
    put(12, round(10 + 4 * math.cos(t)), round(7 - 4 * math.sin(t)), RED)
triangle(12, [(13, 1), (17, 4), (13, 6)], RED)


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "toolbar.png")
with open(out, "wb") as f:
    f.write(png(W * N, H, pixels))
