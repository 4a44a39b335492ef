#!/usr/bin/env python3
"""Writes bualani.bmp, the cover picture laid over coding areas that must stay empty:
a dark frame around dense diagonal hatching, so a covered window reads as crossed out.
24-bit uncompressed BMP, standard library only. Run: python3 make_bualani.py [out.bmp]"""
import struct
import sys

WIDTH, HEIGHT = 230, 400
BORDER = 6
STRIPE_PERIOD, STRIPE_WIDTH = 14, 5
INK = (64, 64, 64)
HATCH = (150, 150, 150)
PAPER = (255, 255, 255)


def pixel(x, y):
    if x < BORDER or y < BORDER or x >= WIDTH - BORDER or y >= HEIGHT - BORDER:
        return INK
    if (x + y) % STRIPE_PERIOD < STRIPE_WIDTH:
        return HATCH
    return PAPER


def bmp_bytes():
    row_size = (WIDTH * 3 + 3) // 4 * 4
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 11811, 11811, 0, 0)
    return header + info + data


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "bualani.bmp"
    with open(out, "wb") as f:
        f.write(bmp_bytes())
