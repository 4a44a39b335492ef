#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace brelunda {

// The workbook stream rewritten for FreeXL: the globals it reads, the first worksheet and nothing
// else, each record checked against the lengths FreeXL trusts. Fixes what FreeXL gets wrong or
// cannot read: a BIFF5 file without a code page is read as Windows-1254; formula cells give their
// stored result; texts FreeXL cannot carry (empty, very long, not valid UTF-16) reach it as
// unique stand-ins that the caller swaps back for the real text.
struct CleanWorkbook {
    QByteArray stream;
    int biffVersion = 8; // 5 or 8
    bool hasSheet = false;
    QChar standInMark;                // first character of every stand-in text
    QHash<QString, QString> standIns; // stand-in -> real text
    qint64 cellSlots = 0;             // rows x columns FreeXL will allocate
};

// Throws DbError: NotAWorkbook (no BIFF5/BIFF8 workbook globals), PasswordProtected (encrypted),
// Damaged (records cut short or inconsistent), EngineFailed (larger than FreeXL can hold).
CleanWorkbook rewriteForFreeXL(QByteArray workbookStream);

} // namespace brelunda
