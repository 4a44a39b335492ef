#!/usr/bin/python3
"""Writes the import benchmark's second class list (python3-xlwt): 10,000 rows of 31 short texts.

Run: /usr/bin/python3 bench/make_short_texts.py <output path>
"""
import sys

import xlwt

NAMES = ["Ali", "Ayşe", "Şükrü", "İlker", "Çağla", "Öztürk", "Işık", "Gül", "Ömer", "Ümit"]


def main():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Liste")
    for c in range(31):
        sheet.write(0, c, "Sütun %d" % (c + 1))
    for r in range(1, 10001):
        for c in range(31):
            sheet.write(r, c, "%s %d" % (NAMES[(r + c) % len(NAMES)], (r * 31 + c) % 1000))
    book.save(sys.argv[1])


if __name__ == "__main__":
    main()
