#!/usr/bin/env python3
"""Draws the preview's button icons and the printer dialog's pictures as PNG files.

Run from anywhere: python3 resources/icons/make_icons.py. Needs nothing beyond the standard
library. Shapes are drawn on a 4x grid and averaged down, which smooths their edges.
"""
import os
import struct
import zlib

SCALE = 4


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[(0, 0, 0, 0)] * (width * SCALE) for _ in range(height * SCALE)]

    def _put(self, x, y, colour):
        if 0 <= x < self.w * SCALE and 0 <= y < self.h * SCALE:
            self.px[y][x] = colour

    def rect(self, left, top, width, height, colour):
        for y in range(round(top * SCALE), round((top + height) * SCALE)):
            for x in range(round(left * SCALE), round((left + width) * SCALE)):
                self._put(x, y, colour)

    def frame(self, left, top, width, height, line, colour):
        self.rect(left, top, width, line, colour)
        self.rect(left, top + height - line, width, line, colour)
        self.rect(left, top, line, height, colour)
        self.rect(left + width - line, top, line, height, colour)

    def polygon(self, points, colour):
        pts = [(x * SCALE, y * SCALE) for x, y in points]
        top = int(min(p[1] for p in pts))
        bottom = int(max(p[1] for p in pts)) + 1
        for y in range(top, bottom):
            cy = y + 0.5
            xs = []
            for (x1, y1), (x2, y2) in zip(pts, pts[1:] + pts[:1]):
                if (y1 <= cy < y2) or (y2 <= cy < y1):
                    xs.append(x1 + (cy - y1) * (x2 - x1) / (y2 - y1))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self._put(x, y, colour)

    def disc(self, cx, cy, radius, colour):
        r = radius * SCALE
        for y in range(int((cy - radius) * SCALE), int((cy + radius) * SCALE) + 1):
            for x in range(int((cx - radius) * SCALE), int((cx + radius) * SCALE) + 1):
                if (x + 0.5 - cx * SCALE) ** 2 + (y + 0.5 - cy * SCALE) ** 2 <= r * r:
                    self._put(x, y, colour)

    def save(self, path):
        rows = []
        for y in range(self.h):
            row = bytearray([0])
            for x in range(self.w):
                acc = [0, 0, 0, 0]
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        r, g, b, a = self.px[y * SCALE + sy][x * SCALE + sx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                alpha = acc[3]
                if alpha:
                    row += bytes([acc[0] // alpha, acc[1] // alpha, acc[2] // alpha, alpha // (SCALE * SCALE)])
                else:
                    row += bytes(4)
            rows.append(bytes(row))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
        png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


INK = (40, 40, 48, 255)
PAPER = (255, 255, 255, 255)
GREY = (150, 154, 160, 255)
DARK_GREY = (96, 100, 108, 255)
LIGHT_GREY = (214, 216, 220, 255)
GREEN = (40, 170, 60, 255)
RED = (200, 40, 36, 255)
WOOD = (150, 96, 48, 255)
DARK_WOOD = (98, 60, 28, 255)
BLUE = (60, 100, 190, 255)


def printer_icon():
    c = Canvas(32, 32)
    c.rect(8, 2, 16, 11, PAPER)
    c.frame(8, 2, 16, 11, 1, INK)
    for y in (5, 7, 9):
        c.rect(10, y, 12, 1, BLUE)
    c.polygon([(3, 12), (29, 12), (31, 15), (31, 25), (1, 25), (1, 15)], GREY)
    c.rect(1, 15, 30, 1, LIGHT_GREY)
    c.rect(1, 22, 30, 3, DARK_GREY)
    c.disc(26, 18.5, 1.5, GREEN)
    c.rect(7, 21, 18, 9, PAPER)
    c.frame(7, 21, 18, 9, 1, INK)
    c.rect(9, 24, 14, 1, INK)
    c.rect(9, 26, 10, 1, INK)
    return c


def exit_icon():
    c = Canvas(32, 32)
    c.rect(4, 2, 16, 28, DARK_WOOD)
    c.rect(6, 4, 12, 26, WOOD)
    c.disc(15.5, 17, 1.3, (230, 200, 80, 255))
    c.polygon([(14, 13), (22, 13), (22, 8), (31, 16), (22, 24), (22, 19), (14, 19)], RED)
    return c


def page(width, height):
    c = Canvas(width, height)
    fold = 6
    c.polygon([(1, 1), (width - 1 - fold, 1), (width - 1, 1 + fold), (width - 1, height - 1), (1, height - 1)], INK)
    c.polygon([(2, 2), (width - 2 - fold, 2), (width - 2, 2 + fold), (width - 2, height - 2), (2, height - 2)], PAPER)
    c.polygon([(width - 1 - fold, 1), (width - 1 - fold, 1 + fold), (width - 1, 1 + fold)], LIGHT_GREY)
    y = 9
    while y < height - 4:
        c.rect(5, y, width - 10, 1, BLUE)
        y += 3
    return c


def copies_picture():
    c = Canvas(98, 30)
    for i, left in enumerate((4, 36, 68)):
        for shift in (4, 2, 0):
            c.rect(left + shift, 2 + shift, 20, 24, INK)
            c.rect(left + shift + 1, 3 + shift, 18, 22, PAPER)
        for y in range(9, 24, 3):
            c.rect(left + 4, y, 12 - 2 * (i % 2), 1, BLUE)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    printer_icon().save(os.path.join(here, "print.png"))
    exit_icon().save(os.path.join(here, "exit.png"))
    page(26, 32).save(os.path.join(here, "portrait.png"))
    page(32, 26).save(os.path.join(here, "landscape.png"))
    copies_picture().save(os.path.join(here, "copies.png"))


if __name__ == "__main__":
    main()
