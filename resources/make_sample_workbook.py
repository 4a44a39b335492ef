#!/usr/bin/python3
"""Writes ornek_sinif.xls, the sample class list delivered beside the program.

One sheet, first row the column names, one row per student. Identity and student numbers are
number cells (as class lists exported from school systems hold them), course codes are text cells
with their leading zeros, cover columns hold "A" where a coding window is to be covered.
Run: resources/make_sample_workbook.py [output path]
"""

import os
import random
import sys

import xlwt

FIRST_NAMES = [
    "Şule", "Gökhan", "İbrahim", "Çağla", "Özge", "Ümit", "Işıl", "Ayşegül", "Ilgın", "Büşra",
    "Tuğçe", "Oğuz", "Şükrü", "Gülşen", "Ömer", "Çiğdem", "Doğukan", "Eylül", "İrem", "Barış",
    "Yağmur", "Emre", "Sevgül", "Kübra", "Uğur", "Nazlı", "Burak", "Merve", "Görkem", "Zeynep",
    "Ahmet", "Elif",
]
SURNAMES = [
    "Yılmaz", "Çelik", "Şahin", "Öztürk", "Aydın", "Doğan", "Kılıç", "Aslan", "Çetin", "Kaya",
    "Demir", "Koç", "Kurt", "Özdemir", "Arslan", "Güneş", "Erdoğan", "Yıldız", "Şimşek", "Akgül",
    "Türkoğlu", "Ağaoğlu", "Işık", "Büyükşahin", "Gündüz", "Özkan", "Çakır", "Uçar", "Bozkurt",
    "Ünal", "Sağlam", "Ekşi",
]
FEMALE = {
    "Şule", "Çağla", "Özge", "Işıl", "Ayşegül", "Ilgın", "Büşra", "Tuğçe", "Gülşen", "Çiğdem",
    "Eylül", "İrem", "Yağmur", "Sevgül", "Kübra", "Nazlı", "Merve", "Zeynep", "Elif",
}

COLUMNS = [
    "TC Kimlik No", "Öğrenci No", "Adı", "Soyadı", "Cinsiyet", "Okul Kodu", "Okul Adı", "Salon",
    "Sıra", "Ders 1", "Ders 2", "Ders 3", "Kapama 1", "Kapama 2", "Fotoğraf",
]

SCHOOLS = [
    (34012, "Atatürk Anadolu Lisesi"),
    (34027, "Şehit Öğretmen Çağrı Gündoğdu Fen Lisesi"),
]
COURSES = ["0112", "0205", "0341", "0407", "0518", "0623"]


def identity_number(rng):
    """An 11-digit number that passes the identity-number check digits."""
    d = [rng.randint(1, 9)] + [rng.randint(0, 9) for _ in range(8)]
    d.append(((d[0] + d[2] + d[4] + d[6] + d[8]) * 7 - (d[1] + d[3] + d[5] + d[7])) % 10)
    d.append(sum(d) % 10)
    return int("".join(str(x) for x in d))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "ornek_sinif.xls")
    rng = random.Random(2024)
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sınıf Listesi")
    bold = xlwt.easyxf("font: bold on")
    for c, name in enumerate(COLUMNS):
        sheet.write(0, c, name, bold)

    for i in range(32):
        row = i + 1
        first = FIRST_NAMES[i]
        school = SCHOOLS[0] if i < 20 else SCHOOLS[1]
        student_no = 1001 + i
        values = [
            identity_number(rng),
            student_no,
            first,
            SURNAMES[i].replace("i", "İ").upper(),
            "K" if first in FEMALE else "E",
            school[0],
            school[1],
            101 + i // 10,
            i % 10 + 1,
            COURSES[i % 6],
            COURSES[(i + 2) % 6],
            COURSES[(i + 4) % 6],
            "A" if i % 7 == 3 else "",
            "A" if i % 11 == 5 else "",
            "%d.jpg" % student_no,
        ]
        for c, v in enumerate(values):
            if v == "":
                continue
            sheet.write(row, c, v)

    widths = [16, 11, 12, 14, 9, 10, 40, 7, 6, 8, 8, 8, 10, 10, 12]
    for c, w in enumerate(widths):
        sheet.col(c).width = 256 * w
    book.save(out)


if __name__ == "__main__":
    main()
