#include "BiffRewriter.h"

#include "DbError.h"

#include <QSet>
#include <QtEndian>
#include <unordered_map>
#include <vector>

namespace brelunda {

namespace {

enum RecordType : quint16 {
    EofRecord = 0x000A,
    Formula = 0x0006,
    Datemode = 0x0022,
    Filepass = 0x002F,
    Continue = 0x003C,
    Codepage = 0x0042,
    Boundsheet = 0x0085,
    Mulrk = 0x00BD,
    RString = 0x00D6,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    Dimension = 0x0200,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    StringResult = 0x0207,
    Rk = 0x027E,
    Format = 0x041E,
    Bof = 0x0809,
};

constexpr int MaxRecord = 8224;
constexpr int MaxColumns = 256;
constexpr int MaxSstStrings = 1024 * 1024;
// FreeXL refuses a sheet whose cell table (16 bytes a cell) exceeds 256 MiB.
constexpr qint64 MaxCellSlots = 256LL * 1024 * 1024 / 16;

[[noreturn]] void damaged(const char* why) {
    throw DbError(DbErrorCode::Damaged, QStringLiteral("damaged workbook: %1").arg(QLatin1String(why)));
}

struct Record {
    quint16 type;
    const uchar* p;
    int size;
    qint64 offset;
};

quint16 u16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}
const uchar* raw(const QByteArray& b) {
    return reinterpret_cast<const uchar*>(b.constData());
}

std::vector<Record> splitRecords(const QByteArray& s) {
    std::vector<Record> out;
    const auto* base = reinterpret_cast<const uchar*>(s.constData());
    qint64 at = 0;
    while (at + 4 <= s.size()) {
        const quint16 type = u16(base + at);
        const quint16 size = u16(base + at + 2);
        if (type == 0 && size == 0)
            break; // padding after the last record
        if (size > MaxRecord)
            damaged("record too long");
        if (at + 4 + size > s.size())
            damaged("cut short");
        out.push_back({type, base + at + 4, size, at});
        at += 4 + size;
    }
    return out;
}

// Reads a BIFF8 unicode string (16-bit count, flags, optional rich-text and extension fields)
// held whole inside one record.
QString unicodeString(const uchar* p, int avail) {
    if (avail < 3)
        damaged("string");
    const int cch = u16(p);
    const quint8 flags = p[2];
    int at = 3;
    if (flags & 0x08)
        at += 2;
    if (flags & 0x04)
        at += 4;
    const int width = (flags & 0x01) ? 2 : 1;
    if (at + qint64(cch) * width > avail)
        damaged("string");
    QString text(cch, Qt::Uninitialized);
    for (int i = 0; i < cch; ++i)
        text[i] = QChar(width == 2 ? u16(p + at + 2 * i) : p[at + i]);
    return text;
}

// Walks the shared string table across its CONTINUE records, where the characters of a string
// may be split with a fresh flags byte at each record boundary.
class SstReader {
public:
    explicit SstReader(std::vector<Record> parts) : m_parts(std::move(parts)) {}

    std::vector<QString> read() {
        if (m_parts.front().size < 8)
            damaged("shared strings");
        const quint32 declared = u32(m_parts.front().p + 4);
        if (declared > quint32(MaxSstStrings))
            throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
        m_at = 8;
        std::vector<QString> strings;
        strings.reserve(qMin<quint32>(declared, 65536));
        while (strings.size() < declared) {
            if (!ensure())
                break;
            const int cch = u16(raw(bytes(2)));
            const quint8 flags = quint8(bytes(1)[0]);
            const int runs = (flags & 0x08) ? u16(raw(bytes(2))) : 0;
            const quint32 ext = (flags & 0x04) ? u32(raw(bytes(4))) : 0;
            bool wide = flags & 0x01;
            QString text;
            text.reserve(cch);
            while (text.size() < cch) {
                if (m_at == part().size) {
                    next();
                    if (part().size == 0)
                        damaged("shared strings");
                    wide = part().p[m_at++] & 0x01;
                }
                const int width = wide ? 2 : 1;
                const int take = qMin<int>(cch - text.size(), (part().size - m_at) / width);
                if (take == 0)
                    damaged("shared strings");
                for (int i = 0; i < take; ++i)
                    text.append(QChar(wide ? u16(part().p + m_at + 2 * i) : part().p[m_at + i]));
                m_at += take * width;
            }
            skip(4LL * runs + ext);
            strings.push_back(std::move(text));
        }
        return strings;
    }

private:
    const Record& part() const { return m_parts[m_index]; }
    void next() {
        if (++m_index >= m_parts.size())
            damaged("shared strings cut short");
        m_at = 0;
    }
    // Whether another string starts here, moving over a finished record.
    bool ensure() {
        while (m_at == part().size) {
            if (m_index + 1 >= m_parts.size())
                return false;
            ++m_index;
            m_at = 0;
        }
        return true;
    }
    QByteArray bytes(int n) {
        QByteArray out;
        while (out.size() < n) {
            if (m_at == part().size)
                next();
            const int take = qMin(n - int(out.size()), part().size - m_at);
            out.append(reinterpret_cast<const char*>(part().p + m_at), take);
            m_at += take;
        }
        return out;
    }
    void skip(qint64 n) {
        while (n > 0) {
            if (m_at == part().size)
                next();
            const int take = int(qMin<qint64>(n, part().size - m_at));
            m_at += take;
            n -= take;
        }
    }

    std::vector<Record> m_parts;
    size_t m_index = 0;
    int m_at = 0;
};

// The date and time letters of a number format, which is all FreeXL looks at to tell a date;
// quoted text, escaped characters and colour or condition brackets are not format codes.
QByteArray formatLetters(const QString& format) {
    QByteArray letters;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            const int close = format.indexOf(u']', i);
            const QString inside = format.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            const bool elapsed = !inside.isEmpty() && inside.count(inside[0]) == inside.size() &&
                                 QStringLiteral("hms").contains(inside[0]);
            if (!elapsed) {
                i = close < 0 ? format.size() : close;
                continue;
            }
        }
        const char l = char(c.toLower().unicode() < 128 ? c.toLower().unicode() : 0);
        if ((l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') && !letters.contains(l))
            letters.append(l);
    }
    return letters;
}

class Rewriter {
public:
    explicit Rewriter(const QByteArray& stream) : m_records(splitRecords(stream)) {}

    CleanWorkbook run() {
        readGlobals();
        if (m_sheetOffset >= 0)
            readSheet();
        return build();
    }

private:
    void readGlobals() {
        if (m_records.empty() || m_records[0].type != Bof || m_records[0].size < 4)
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel workbook"));
        const quint16 version = u16(m_records[0].p);
        if (version == 0x0600)
            m_biff = 8;
        else if (version == 0x0500)
            m_biff = 5;
        else
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel 5.0 or later workbook"));
        if (u16(m_records[0].p + 2) != 0x0005)
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("no workbook globals"));

        size_t i = 1;
        for (; i < m_records.size() && m_records[i].type != EofRecord; ++i) {
            const Record& r = m_records[i];
            switch (r.type) {
            case Filepass:
                throw DbError(DbErrorCode::PasswordProtected,
                              QStringLiteral("workbook is password-protected"));
            case Codepage:
                if (r.size < 2)
                    damaged("code page");
                m_codepage = u16(r.p);
                break;
            case Datemode:
                if (r.size < 2)
                    damaged("date mode");
                m_datemode = u16(r.p);
                break;
            case Format:
                readFormat(r);
                break;
            case Xf:
                if (r.size < 4)
                    damaged("cell format");
                m_xfs.append(reinterpret_cast<const char*>(r.p), r.size);
                m_xfSizes.push_back(r.size);
                break;
            case Boundsheet:
                readBoundsheet(r);
                break;
            case Sst: {
                std::vector<Record> parts{r};
                while (i + 1 < m_records.size() && m_records[i + 1].type == Continue)
                    parts.push_back(m_records[++i]);
                if (m_biff == 8)
                    m_strings = SstReader(std::move(parts)).read();
                break;
            }
            default:
                break;
            }
        }
        if (i == m_records.size())
            damaged("workbook globals cut short");
        m_globalsEnd = i;
    }

    void readFormat(const Record& r) {
        QString text;
        if (m_biff == 8) {
            if (r.size < 2)
                damaged("number format");
            text = unicodeString(r.p + 2, r.size - 2);
        } else {
            if (r.size < 3 || 3 + r.p[2] > r.size)
                damaged("number format");
            text = QString::fromLatin1(reinterpret_cast<const char*>(r.p + 3), r.p[2]);
        }
        const QByteArray letters = formatLetters(text);
        if (letters.isEmpty())
            return;
        QByteArray out;
        out.append(reinterpret_cast<const char*>(r.p), 2);
        if (m_biff == 8) {
            out.append(char(letters.size())).append('\0').append('\0').append(letters);
        } else {
            // FreeXL reads a BIFF5 format text one byte late, taking its first character as the
            // length: give it a length byte that is no format letter, then the letters.
            const char len = char(letters.size() + 1);
            out.append(len).append(len).append(letters);
        }
        m_formats.push_back(out);
    }

    void readBoundsheet(const Record& r) {
        if (r.size < 8)
            damaged("sheet entry");
        const int cch = r.p[6];
        const int width = (m_biff == 8 && (r.p[7] & 0x01)) ? 2 : 1;
        const int nameAt = m_biff == 8 ? 8 : 7;
        if (cch == 0 || nameAt + cch * width > r.size)
            damaged("sheet name");
        if (m_sheetOffset >= 0 || r.p[5] != 0)
            return; // only the first worksheet is read
        m_sheetOffset = u32(r.p);
        m_boundsheet = QByteArray(reinterpret_cast<const char*>(r.p), nameAt + cch * width);
    }

    void readSheet() {
        size_t j = m_globalsEnd + 1;
        while (j < m_records.size() && !(m_records[j].type == Bof && m_records[j].offset == m_sheetOffset))
            ++j;
        if (j == m_records.size())
            damaged("sheet not found");
        m_sheetBof = QByteArray(reinterpret_cast<const char*>(m_records[j].p), m_records[j].size);

        int depth = 0;
        bool pendingString = false;
        quint16 pendRow = 0, pendCol = 0, pendXf = 0;
        for (++j; j < m_records.size(); ++j) {
            const Record& r = m_records[j];
            if (r.type == Bof) {
                ++depth;
                continue;
            }
            if (r.type == EofRecord) {
                if (depth-- == 0)
                    return;
                continue;
            }
            if (depth > 0)
                continue;
            switch (r.type) {
            case Number:
                need(r, 14);
                addCell(Number, r.p, 14);
                pendingString = false;
                break;
            case Rk:
                need(r, 10);
                addCell(Rk, r.p, 10);
                pendingString = false;
                break;
            case Mulrk: {
                if (r.size < 12 || (r.size - 6) % 6 != 0)
                    damaged("cell record");
                const int n = (r.size - 6) / 6;
                for (int k = 0; k < n; ++k) {
                    uchar rk[10];
                    qToLittleEndian<quint16>(u16(r.p), rk);
                    qToLittleEndian<quint16>(quint16(u16(r.p + 2) + k), rk + 2);
                    memcpy(rk + 4, r.p + 4 + 6 * k, 6);
                    addCell(Rk, rk, 10);
                }
                pendingString = false;
                break;
            }
            case BoolErr:
                need(r, 8);
                if (r.p[7] == 0) // error values read as empty cells
                    addCell(BoolErr, r.p, 8);
                pendingString = false;
                break;
            case Label:
            case RString:
                need(r, 8);
                addText(r.p, r.p + 6, r.size - 6);
                pendingString = false;
                break;
            case LabelSst: {
                need(r, 10);
                const quint32 index = u32(r.p + 6);
                if (index >= m_strings.size())
                    damaged("shared string index");
                addCell(LabelSst, r.p, 10);
                pendingString = false;
                break;
            }
            case Formula:
                need(r, 20);
                pendingString = readFormula(r);
                pendRow = u16(r.p);
                pendCol = u16(r.p + 2);
                pendXf = u16(r.p + 4);
                break;
            case StringResult:
                if (pendingString) {
                    uchar head[6];
                    qToLittleEndian<quint16>(pendRow, head);
                    qToLittleEndian<quint16>(pendCol, head + 2);
                    qToLittleEndian<quint16>(pendXf, head + 4);
                    addText(head, r.p, r.size);
                }
                pendingString = false;
                break;
            default:
                break;
            }
        }
        damaged("sheet cut short");
    }

    static void need(const Record& r, int size) {
        if (r.size < size)
            damaged("cell record");
    }

    // A formula cell becomes the cell of its stored result; a text result follows in a STRING
    // record, which the caller waits for.
    bool readFormula(const Record& r) {
        const uchar* result = r.p + 6;
        if (u16(result + 6) != 0xFFFF) {
            uchar number[14];
            memcpy(number, r.p, 6);
            memcpy(number + 6, result, 8);
            addCell(Number, number, 14);
            return false;
        }
        if (result[0] == 0)
            return true;
        if (result[0] == 1) {
            uchar boolean[8];
            memcpy(boolean, r.p, 6);
            boolean[6] = result[2] ? 1 : 0;
            boolean[7] = 0;
            addCell(BoolErr, boolean, 8);
        }
        return false;
    }

    // A text cell: `head` holds row, column and format; `text` the string as the record stores it
    // (BIFF5: 16-bit count and code-page bytes; BIFF8: unicode string).
    void addText(const uchar* head, const uchar* text, int avail) {
        if (m_biff == 5) {
            if (avail < 2)
                damaged("text cell");
            const int cch = u16(text);
            if (2 + cch > avail)
                damaged("text cell");
            if (cch == 0)
                return;
            QByteArray label(reinterpret_cast<const char*>(head), 6);
            label.append(reinterpret_cast<const char*>(text), 2 + cch);
            addCell(Label, reinterpret_cast<const uchar*>(label.constData()), int(label.size()));
            return;
        }
        const QString s = unicodeString(text, avail);
        if (m_strings.size() >= size_t(MaxSstStrings))
            throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
        uchar cell[10];
        memcpy(cell, head, 6);
        qToLittleEndian<quint32>(quint32(m_strings.size()), cell + 6);
        m_strings.push_back(s);
        addCell(LabelSst, cell, 10);
    }

    void addCell(quint16 type, const uchar* p, int size) {
        const quint16 row = u16(p);
        const quint16 col = u16(p + 2);
        if (col >= MaxColumns)
            damaged("column out of range");
        m_maxRow = qMax<int>(m_maxRow, row);
        m_maxCol = qMax<int>(m_maxCol, col);
        const quint32 key = quint32(row) << 8 | col;
        QByteArray rec(4 + size, Qt::Uninitialized);
        qToLittleEndian<quint16>(type, rec.data());
        qToLittleEndian<quint16>(quint16(size), rec.data() + 2);
        memcpy(rec.data() + 4, p, size);
        // A later record for the same cell replaces the earlier one.
        auto [it, fresh] = m_cellIndex.try_emplace(key, m_cells.size());
        if (fresh)
            m_cells.push_back(std::move(rec));
        else
            m_cells[it->second] = std::move(rec);
    }

    void append(QByteArray& out, quint16 type, const QByteArray& payload) {
        char head[4];
        qToLittleEndian<quint16>(type, head);
        qToLittleEndian<quint16>(quint16(payload.size()), head + 2);
        out.append(head, 4).append(payload);
    }

    // Every shared string whole inside one record, so that FreeXL never joins split strings;
    // the texts it cannot carry get stand-ins.
    void appendSst(QByteArray& out, CleanWorkbook& clean) {
        QSet<QChar> firsts;
        for (const QString& s : m_strings)
            if (!s.isEmpty())
                firsts.insert(s[0]);
        char16_t mark = 0xE000;
        while (firsts.contains(QChar(mark)) && mark < 0xF8FF)
            ++mark;
        if (firsts.contains(QChar(mark)))
            damaged("shared strings");
        clean.standInMark = QChar(mark);

        QByteArray record(8, '\0');
        qToLittleEndian<quint32>(quint32(m_strings.size()), record.data());
        qToLittleEndian<quint32>(quint32(m_strings.size()), record.data() + 4);
        quint16 type = Sst;
        for (size_t i = 0; i < m_strings.size(); ++i) {
            QString s = m_strings[i];
            bool narrow = true;
            for (QChar c : s)
                narrow = narrow && c.unicode() < 0x100;
            const int bytes = 3 + int(s.size()) * (narrow ? 1 : 2);
            if (s.isEmpty() || bytes > MaxRecord - 8 || !s.isValidUtf16()) {
                const QString standIn = QChar(mark) + QString::number(i);
                clean.standIns.insert(standIn, s);
                s = standIn;
                narrow = false;
            }
            QByteArray enc(3, '\0');
            qToLittleEndian<quint16>(quint16(s.size()), enc.data());
            enc[2] = narrow ? 0 : 1;
            for (QChar c : s) {
                if (narrow) {
                    enc.append(char(c.unicode()));
                } else {
                    char w[2];
                    qToLittleEndian<quint16>(c.unicode(), w);
                    enc.append(w, 2);
                }
            }
            if (record.size() + enc.size() > MaxRecord) {
                append(out, type, record);
                type = Continue;
                record.clear();
            }
            record.append(enc);
        }
        append(out, type, record);
    }

    CleanWorkbook build() {
        CleanWorkbook clean;
        clean.biffVersion = m_biff;
        clean.hasSheet = m_sheetOffset >= 0;
        QByteArray& out = clean.stream;
        append(out, Bof, QByteArray(reinterpret_cast<const char*>(m_records[0].p), m_records[0].size));
        // BIFF5 text is in the code page the file names, Windows-1254 when it names none; BIFF8
        // text is UTF-16 whatever the record says.
        quint16 codepage = m_biff == 8 ? 1200 : (m_codepage && m_codepage != 1200 ? m_codepage : 1254);
        QByteArray cp(2, '\0');
        qToLittleEndian<quint16>(codepage, cp.data());
        append(out, Codepage, cp);
        QByteArray dm(2, '\0');
        qToLittleEndian<quint16>(m_datemode, dm.data());
        append(out, Datemode, dm);
        for (const QByteArray& f : m_formats)
            append(out, Format, f);
        qsizetype at = 0;
        for (int size : m_xfSizes) {
            append(out, Xf, m_xfs.mid(at, size));
            at += size;
        }
        qsizetype sheetEntry = -1;
        if (clean.hasSheet) {
            sheetEntry = out.size() + 4;
            append(out, Boundsheet, m_boundsheet);
        }
        if (m_biff == 8)
            appendSst(out, clean);
        append(out, EofRecord, {});
        if (!clean.hasSheet)
            return clean;

        qToLittleEndian<quint32>(quint32(out.size()), out.data() + sheetEntry);
        append(out, Bof, m_sheetBof);
        const qint64 rows = m_cells.empty() ? 0 : m_maxRow + 1;
        const qint64 cols = m_cells.empty() ? 0 : m_maxCol + 1;
        clean.cellSlots = rows * cols;
        if (clean.cellSlots > MaxCellSlots)
            throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
        // A BIFF5 row count of 65536 does not fit its 16-bit field: FreeXL then measures the
        // sheet itself.
        if (m_biff == 8 || rows <= 0xFFFF) {
            QByteArray dim(m_biff == 8 ? 14 : 10, '\0');
            if (m_biff == 8) {
                qToLittleEndian<quint32>(quint32(rows), dim.data() + 4);
                qToLittleEndian<quint16>(quint16(cols), dim.data() + 10);
            } else {
                qToLittleEndian<quint16>(quint16(rows), dim.data() + 2);
                qToLittleEndian<quint16>(quint16(cols), dim.data() + 6);
            }
            append(out, Dimension, dim);
        }
        for (const QByteArray& c : m_cells)
            out.append(c);
        append(out, EofRecord, {});
        return clean;
    }

    std::vector<Record> m_records;
    int m_biff = 8;
    quint16 m_codepage = 0;
    quint16 m_datemode = 0;
    std::vector<QByteArray> m_formats;
    QByteArray m_xfs;
    std::vector<int> m_xfSizes;
    qint64 m_sheetOffset = -1;
    QByteArray m_boundsheet;
    QByteArray m_sheetBof;
    size_t m_globalsEnd = 0;
    std::vector<QString> m_strings;
    std::vector<QByteArray> m_cells;
    std::unordered_map<quint32, size_t> m_cellIndex;
    int m_maxRow = 0;
    int m_maxCol = 0;
};

} // namespace

CleanWorkbook rewriteForFreeXL(const QByteArray& workbookStream) {
    return Rewriter(workbookStream).run();
}

} // namespace brelunda
