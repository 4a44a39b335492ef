#pragma once

#include "SheetCells.h"

#include <QByteArrayView>

namespace brelunda {

// A workbook stream read once: the globals it needs (code page, date system, number formats,
// cell formats, sheet list, shared strings) and every cell of the first worksheet, formula cells
// as their stored results and numbers under a date or time format as dates and times.
struct ParsedWorkbook {
    int biffVersion = 8; // 5 or 8
    bool dates1904 = false;
    bool hasSheet = false;
    SheetCells cells; // indexed
};

// Reads a BIFF5 or BIFF8 workbook stream. Every length and count is checked against the bytes
// that are there before anything is allocated for it. BIFF8 text is UTF-16; BIFF5 text is in the
// workbook's code page, Windows-1254 when it names none (or one the system cannot decode).
// Throws DbError: NotAWorkbook (no BIFF5/BIFF8 workbook globals), PasswordProtected (encrypted),
// Damaged (records cut short or inconsistent).
ParsedWorkbook parseWorkbookStream(QByteArrayView stream);

} // namespace brelunda
