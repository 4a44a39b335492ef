/*
 * Builds a small one-sheet BIFF workbook in memory, in either the BIFF8 layout or the older BIFF5
 * one. Cell calls append finished records to one buffer in call order, while BIFF8 strings and
 * number formats collect in lists. stream() then joins the globals, the string table and the cell
 * buffer, and file() wraps the result in a single-stream container for save() to write. Because
 * text() encodes BIFF5 cells at once, the codepage must be set before text is added.
 */
#include "BiffBuilder.h"

#include "SingleStreamFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QtEndian>

namespace brelunda {

namespace {

QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// A BIFF8 unicode string with a 16-bit count, always in its two-byte form.
QByteArray wideString(const QString& s) {
    // The count is in UTF-16 units, so a surrogate pair counts as two; the flag byte 1 announces
    // two-byte characters.
    QByteArray out = le16(quint16(s.size())) + char(1);
    for (QChar c : s)
        out.append(le16(c.unicode()));
    return out;
}
QByteArray le64(double v) {
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

BiffBuilder::BiffBuilder(int biff) : m_biff(biff) {}

// The header is the type and a 16-bit payload length, four bytes in all. Nothing is split here, so
// a payload must already fit; only sst() divides its data.
void BiffBuilder::record(QByteArray& out, quint16 type, const QByteArray& payload) {
    out.append(le16(type)).append(le16(quint16(payload.size()))).append(payload);
}

QByteArray BiffBuilder::cellHead(int row, int col, int xf) const {
    return le16(quint16(row)) + le16(quint16(col)) + le16(quint16(xf));
}

void BiffBuilder::number(int row, int col, double value, int xf) {
    record(m_cells, 0x0203, cellHead(row, col, xf) + le64(value));
}

void BiffBuilder::text(int row, int col, const QString& value) {
    if (m_biff == 5) {
        // With no codepage set, the bytes are encoded as windows-1254, yet stream() writes no
        // codepage record.
        QStringEncoder encode(qPrintable(QStringLiteral("windows-%1").arg(m_codepage ? m_codepage : 1254)));
        const QByteArray bytes = encode(value);
        record(m_cells, 0x0204, cellHead(row, col, 15) + le16(quint16(bytes.size())) + bytes);
        return;
    }
    // The cell holds only an index, taken before the append: the first string gets 0, the next 1.
    // Repeated strings are not merged, so each cell has its own entry.
    record(m_cells, 0x00FD, cellHead(row, col, 15) + le32(quint32(m_strings.size())));
    m_strings.append(value);
}

void BiffBuilder::boolean(int row, int col, bool value) {
    record(m_cells, 0x0205, cellHead(row, col, 15) + char(value ? 1 : 0) + char(0));
}

// Shares its record type with boolean(); the last byte, 1 here and 0 there, tells the two apart.
void BiffBuilder::error(int row, int col, quint8 code) {
    record(m_cells, 0x0205, cellHead(row, col, 15) + char(code) + char(1));
}

void BiffBuilder::formulaNumber(int row, int col, double value) {
    record(m_cells, 0x0006, cellHead(row, col, 15) + le64(value) + le16(0) + le32(0) + le16(0));
}

void BiffBuilder::formulaText(int row, int col, const QString& value) {
    // A result ending in 0xFFFF is not a number; with a first byte of 0 it says the text is in the
    // string record, which must follow directly.
    const QByteArray result = QByteArray(1, '\0') + QByteArray(5, '\0') + le16(0xFFFF);
    record(m_cells, 0x0006, cellHead(row, col, 15) + result + le16(0) + le32(0) + le16(0));
    record(m_cells, 0x0207, m_biff == 8 ? wideString(value) : le16(quint16(value.size())) + value.toLatin1());
}

void BiffBuilder::formulaNoResult(int row, int col) {
    record(m_cells, 0x0006, cellHead(row, col, 15) + QByteArray(8, '\xFF') + le16(0) + le32(0) + le16(0));
}

// Returns the XF index to pass to number(). The first code gives 19, matching the entry stream()
// writes after its 19 fixed ones.
int BiffBuilder::numberFormat(const QString& code) {
    m_formats.append(code);
    return 18 + int(m_formats.size());
}

void BiffBuilder::globalsRecord(quint16 type, const QByteArray& payload) {
    record(m_globalsExtra, type, payload);
}

void BiffBuilder::sheetRecord(quint16 type, const QByteArray& payload) {
    record(m_cells, type, payload);
}

// Strings are split the way Excel splits them: a string's header never, its characters at any
// point, the continuation starting with a fresh flags byte.
QByteArray BiffBuilder::sst() const {
    constexpr int Max = 8224;
    QByteArray out;
    // The total and unique counts are equal because text() never shares entries.
    QByteArray rec = le32(quint32(m_strings.size())) + le32(quint32(m_strings.size()));
    quint16 type = 0x00FC;
    auto flush = [&] {
        record(out, type, rec);
        type = 0x003C;
        rec.clear();
    };
    for (const QString& s : m_strings) {
        bool wide = false;
        for (QChar c : s)
            wide = wide || c.unicode() > 0xFF;
        const int width = wide ? 2 : 1;
        // Starts a new record unless the three-byte header and at least one character fit.
        if (rec.size() + 3 + width > Max)
            flush();
        rec.append(le16(quint16(s.size()))).append(char(wide ? 1 : 0));
        int done = 0;
        while (done < s.size()) {
            // A 9000-character narrow string that comes first starts after 11 bytes, so 8213
            // characters fit; the other 787 follow a new flags byte in the continuation. For wide
            // text the division rounds down, so a character is never cut in half.
            int room = (Max - int(rec.size())) / width;
            if (room == 0) {
                flush();
                rec.append(char(wide ? 1 : 0));
                room = (Max - 1) / width;
            }
            const int take = qMin(room, int(s.size()) - done);
            for (int i = 0; i < take; ++i) {
                if (wide)
                    rec.append(le16(s[done + i].unicode()));
                else
                    rec.append(char(s[done + i].unicode()));
            }
            done += take;
        }
    }
    flush();
    return out;
}

QByteArray BiffBuilder::stream() const {
    const bool b8 = m_biff == 8;
    QByteArray globals;
    record(globals, 0x0809,
           b8 ? le16(0x0600) + le16(0x0005) + QByteArray(12, '\0')
              : le16(0x0500) + le16(0x0005) + QByteArray(4, '\0'));
    if (m_codepage)
        record(globals, 0x0042, le16(quint16(b8 ? 1200 : m_codepage)));
    if (m_dates1904)
        record(globals, 0x0022, le16(1));
    globals.append(m_globalsExtra);
    for (int i = 0; i < m_formats.size(); ++i) {
        const QByteArray code = m_formats[i].toLatin1();
        record(globals, 0x041E,
               le16(quint16(164 + i)) + (b8 ? wideString(m_formats[i]) : char(code.size()) + code));
    }
    // Entry 15, the default for most cells, gets format 0. Entry 19 maps to 164, the first custom
    // format, so this numbering must stay in step with numberFormat().
    for (int i = 0; i < 19 + m_formats.size(); ++i) {
        const quint16 format = i == 16   ? 14
                               : i == 17 ? 22
                               : i == 18 ? 21
                               : i > 18  ? quint16(164 + i - 19)
                                         : 0;
        record(globals, 0x00E0, le16(0) + le16(format) + QByteArray(b8 ? 16 : 12, '\0'));
    }
    const QByteArray name = "Sayfa1";
    QByteArray sheetEntry = le32(0) + char(0) + char(0) + char(name.size());
    if (b8)
        sheetEntry.append(char(0));
    sheetEntry.append(name);
    // Skips the four-byte record header to reach the sheet offset, written as 0 until the globals'
    // size is known.
    const qsizetype entryAt = globals.size() + 4;
    record(globals, 0x0085, sheetEntry);
    if (b8)
        globals.append(sst());
    record(globals, 0x000A, {});

    QByteArray out = globals;
    // Must run before the sheet is appended, while the size still equals the position of the
    // sheet's opening record.
    qToLittleEndian(quint32(out.size()), out.data() + entryAt);
    record(out, 0x0809,
           b8 ? le16(0x0600) + le16(0x0010) + QByteArray(12, '\0')
              : le16(0x0500) + le16(0x0010) + QByteArray(4, '\0'));
    out.append(m_cells);
    record(out, 0x000A, {});
    return out;
}

QByteArray BiffBuilder::file() const {
    return singleStreamFile(m_biff == 8 ? QStringLiteral("Workbook") : QStringLiteral("Book"), stream());
}

bool BiffBuilder::save(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(file()) >= 0;
}

} // namespace brelunda
