/*
 * Turns a BIFF5 or BIFF8 workbook stream into a smaller, regular one for FreeXL, holding the
 * globals and the cells of the first worksheet. One forward pass over the records collects
 * formats, cell formats and shared strings, then the cells of the sheet; the output is then
 * assembled from those copies. Globals have to be complete before the sheet is read, because cells
 * are checked against the string table and the date formats. Each cell goes through one path that
 * tests its date range, its column and whether its position was already used, and is stored as a
 * finished record. BIFF8 text ends up in one string table that cells refer to by index, while
 * BIFF5 text stays inside its cell.
 */
#include "BiffRewriter.h"

#include "DbError.h"

#include <QtEndian>
#include <algorithm>
#include <bitset>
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

// Largest payload accepted from the input, and also the size at which the rewritten string table
// starts a new record.
constexpr int MaxRecord = 8224;
constexpr int MaxColumns = 256;
constexpr int MaxSstStrings = 1024 * 1024;
// An exclusive bound: 2958465, which is 9999-12-31, still counts as a date.
constexpr double LastDate = 2958466; // 10000-01-01 as a 1900-based serial
// FreeXL refuses a sheet whose cell table (16 bytes a cell) exceeds 256 MiB.
constexpr qint64 MaxCellSlots = 256LL * 1024 * 1024 / 16;

[[noreturn]] void damaged(const char* why) {
    throw DbError(DbErrorCode::Damaged, QStringLiteral("damaged workbook: %1").arg(QLatin1String(why)));
}

// A view into the stream, not a copy: `p` points at the payload just after the 4-byte header and
// is valid only while the stream's buffer lives. `offset` is the position of the header, which is
// what a sheet entry refers to.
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

// Walks the records of a stream in order, checking each one's length against the stream.
class RecordReader {
public:
    // Keeps a bare pointer into `s`, so the array must outlive the reader and must not be changed
    // or reallocated while records are being read.
    explicit RecordReader(const QByteArray& s)
        : m_base(reinterpret_cast<const uchar*>(s.constData())), m_size(s.size()) {}

    bool next(Record& r) {
        if (!peek(r))
            return false;
        // Steps over the 4-byte header and the payload. peek() has already shown that both lie
        // inside the stream, so the position cannot pass the end.
        m_at += 4 + r.size;
        return true;
    }
    // Leaves the position alone, so a caller can look for a CONTINUE record and leave anything
    // else for the main loop. False means the stream ended or padding began; a bad length throws
    // instead.
    bool peek(Record& r) const {
        if (m_at + 4 > m_size)
            return false;
        const quint16 type = u16(m_base + m_at);
        const quint16 size = u16(m_base + m_at + 2);
        if (type == 0 && size == 0)
            return false; // padding after the last record
        if (size > MaxRecord)
            damaged("record too long");
        if (m_at + 4 + size > m_size)
            damaged("cut short");
        r = {type, m_base + m_at + 4, size, m_at};
        return true;
    }

private:
    const uchar* m_base;
    qint64 m_size;
    qint64 m_at = 0;
};

// Texts kept end to end in one buffer: text i is chars[starts[i]] .. chars[starts[i + 1]].
struct TextTable {
    std::vector<char16_t> chars;
    // The leading 0 gives every text both a start and an end. After "ab" and an empty text it
    // holds 0, 2, 2, and size() is 2.
    std::vector<qsizetype> starts{0};

    size_t size() const { return starts.size() - 1; }
    QStringView at(size_t i) const {
        return QStringView(chars.data() + starts[i], starts[i + 1] - starts[i]);
    }
    // Adds room for `n` characters and returns where to write them. The caller fills them in and
    // then calls close(), which makes them a text. The pointer, like a view from at(), holds only
    // until the next open(), since growing the buffer may move it.
    char16_t* open(qsizetype n) {
        chars.resize(chars.size() + size_t(n));
        return chars.data() + chars.size() - n;
    }
    void close() { starts.push_back(qsizetype(chars.size())); }
};

// Reads a BIFF8 unicode string (16-bit count, flags, optional rich-text and extension fields)
// held whole inside one record, into `texts`.
void unicodeString(const uchar* p, int avail, TextTable& texts) {
    if (avail < 3)
        damaged("string");
    const int cch = u16(p);
    const quint8 flags = p[2];
    int at = 3;
    // The run count (2 bytes) and the extension size (4 bytes) sit between the flags and the
    // characters, so they are stepped over here. The data they describe comes after the characters
    // and is not needed.
    if (flags & 0x08)
        at += 2;
    if (flags & 0x04)
        at += 4;
    const int width = (flags & 0x01) ? 2 : 1;
    // Done before open(), so a false count allocates nothing. Three characters with flags 1 need 3
    // + 3 * 2 = 9 bytes.
    if (at + qint64(cch) * width > avail)
        damaged("string");
    char16_t* dst = texts.open(cch);
    for (int i = 0; i < cch; ++i)
        dst[i] = width == 2 ? u16(p + at + 2 * i) : p[at + i];
    texts.close();
}

// Walks the shared string table across its CONTINUE records, where the characters of a string
// may be split with a fresh flags byte at each record boundary.
class SstReader {
public:
    explicit SstReader(std::vector<Record> parts) : m_parts(std::move(parts)) {}

    // Appends the strings to `texts` in table order, so that a cell's index still finds its
    // string. The declared count is only an upper limit: if the records run out between two
    // strings, reading stops with fewer, and readSheet() checks each index against what was really
    // read.
    void read(TextTable& texts) {
        if (m_parts.front().size < 8)
            damaged("shared strings");
        const quint32 declared = u32(m_parts.front().p + 4);
        if (declared > quint32(MaxSstStrings))
            throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
        m_at = 8;
        for (quint32 n = 0; n < declared; ++n) {
            if (!ensure())
                break;
            const int cch = int(number(2));
            const quint8 flags = quint8(number(1));
            const int runs = (flags & 0x08) ? int(number(2)) : 0;
            const quint32 ext = (flags & 0x04) ? quint32(number(4)) : 0;
            bool wide = flags & 0x01;
            char16_t* dst = texts.open(cch);
            int done = 0;
            while (done < cch) {
                // The characters go on in the next record, whose first byte is a new flags byte.
                // One string may therefore be 8-bit in one record and 16-bit in the next, and
                // `wide` has to be set again before the width is worked out.
                if (m_at == part().size) {
                    next();
                    if (part().size == 0)
                        damaged("shared strings");
                    wide = part().p[m_at++] & 0x01;
                }
                const int width = wide ? 2 : 1;
                const int take = qMin<int>(cch - done, (part().size - m_at) / width);
                // Happens when a 16-bit character is cut in half. With 5 bytes left, two
                // characters are taken, the next round finds 1 byte, and 1 / 2 is 0; without this
                // test the loop would not end.
                if (take == 0)
                    damaged("shared strings");
                const uchar* src = part().p + m_at;
                for (int i = 0; i < take; ++i)
                    dst[done + i] = wide ? u16(src + 2 * i) : src[i];

                done += take;
                m_at += take * width;
            }
            texts.close();
            // Formatting runs take 4 bytes each and the extension data `ext` bytes. Unlike
            // characters, they continue in the next record without a flags byte, so skip()
            // consumes none.
            skip(4LL * runs + ext);
        }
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
    // A little-endian number of `n` bytes, which may run over into the next record.
    quint32 number(int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_at == part().size)
                next();
            v |= quint32(part().p[m_at++]) << (8 * i);
        }
        return v;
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
    // Each letter is kept once, in order of first appearance, so the result has at most five.
    // `[Red]dd/mm` gives "dm", `[hh]:mm` gives "hm", and `0.00` gives nothing.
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
            // These three characters take the next one with them as a literal or as a width or
            // fill character, so it is passed over too.
            ++i;
            continue;
        }
        if (c == u'[') {
            const int close = format.indexOf(u']', i);
            const QString inside = format.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            // Brackets holding one repeated letter h, m or s, such as [h] or [mm], show elapsed
            // time and do count. They fall through, and the letters inside are picked up by the
            // next rounds of the loop.
            const bool elapsed = !inside.isEmpty() && inside.count(inside[0]) == inside.size() &&
                                 QStringLiteral("hms").contains(inside[0]);
            if (!elapsed) {
                // A bracket that is not closed swallows the rest of the format.
                i = close < 0 ? format.size() : close;
                continue;
            }
        }
        // Characters from 128 up become 0 instead of being cut to a byte: U+0173 would otherwise
        // turn into 0x73, which is the letter s.
        const char l = char(c.toLower().unicode() < 128 ? c.toLower().unicode() : 0);
        if ((l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') && !letters.contains(l))
            letters.append(l);
    }
    return letters;
}

class Rewriter {
public:
    explicit Rewriter(QByteArray stream) : m_stream(std::move(stream)), m_reader(m_stream) {}

    // The order matters: readSheet() continues from where readGlobals() left the reader. Once the
    // stream is cleared, the reader and the records it gave out point at nothing, so build() may
    // use only the copied members.
    CleanWorkbook run() {
        readGlobals();
        if (m_sheetOffset >= 0)
            readSheet();
        m_stream.clear(); // everything needed is copied out: give the memory back early
        return build();
    }

private:
    void readGlobals() {
        Record bof;
        if (!m_reader.next(bof) || bof.type != Bof || bof.size < 4)
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel workbook"));
        m_globalsBof = QByteArray(reinterpret_cast<const char*>(bof.p), bof.size);
        const quint16 version = u16(bof.p);
        if (version == 0x0600)
            m_biff = 8;
        else if (version == 0x0500)
            m_biff = 5;
        else
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel 5.0 or later workbook"));
        // The second field of the BOF tells the kind of substream, and 0x0005 is the workbook
        // globals. A stream that opens with something else has no sheet list to follow.
        if (u16(bof.p + 2) != 0x0005)
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("no workbook globals"));

        Record r;
        while (true) {
            if (!m_reader.next(r))
                damaged("workbook globals cut short");
            if (r.type == EofRecord)
                break;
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
                // Cells name a cell format by its position, so every XF is kept, in order. The
                // payloads lie end to end, and m_xfSizes tells where each one stops.
                m_xfs.append(reinterpret_cast<const char*>(r.p), r.size);
                m_xfSizes.push_back(r.size);
                break;
            case Boundsheet:
                readBoundsheet(r);
                break;
            case Sst: {
                std::vector<Record> parts{r};
                Record more;
                // The CONTINUE records are taken with the table even when it is not read. peek()
                // leaves the first record of another type for the main loop.
                while (m_reader.peek(more) && more.type == Continue) {
                    parts.push_back(more);
                    m_reader.next(more);
                }
                if (m_biff == 8 && m_strings.size() == 0)
                    SstReader(std::move(parts)).read(m_strings);
                break;
            }
            default:
                break;
            }
        }
    }

    void readFormat(const Record& r) {
        QString text;
        if (m_biff == 8) {
            if (r.size < 2)
                damaged("number format");
            TextTable one;
            unicodeString(r.p + 2, r.size - 2, one);
            text = one.at(0).toString();
        } else {
            if (r.size < 3 || 3 + r.p[2] > r.size)
                damaged("number format");
            text = QString::fromLatin1(reinterpret_cast<const char*>(r.p + 3), r.p[2]);
        }
        const QByteArray letters = formatLetters(text);
        // A format without date letters is dropped; its cells then count as plain numbers, because
        // dateFormatted() finds no entry for it.
        if (letters.isEmpty())
            return;
        QByteArray out;
        out.append(reinterpret_cast<const char*>(r.p), 2);
        if (m_biff == 8) {
            // The layout is format index, 16-bit length, flags 0 for 8-bit characters, then the
            // letters. For dd/mm/yyyy the bytes after the index are 3, 0, 0, d, m, y.
            out.append(char(letters.size())).append('\0').append('\0').append(letters);
        } else {
            // FreeXL reads a BIFF5 format text one byte late, taking its first character as the
            // length: give it a length byte that is no format letter, then the letters.
            const char len = char(letters.size() + 1);
            // For the letters dmy both bytes are 4: the first is the real length and the second
            // the first character of the text, so a reader that starts one byte late still finds a
            // length and then the letters.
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
        // Entries are checked before this point, so a malformed one is an error even when it is
        // not the sheet being read. A type byte other than 0 marks something that is not a
        // worksheet.
        if (m_sheetOffset >= 0 || r.p[5] != 0)
            return; // only the first worksheet is read
        m_sheetOffset = u32(r.p);
        // Ends at the name and drops whatever follows it. The first four bytes still hold the old
        // sheet offset, which build() replaces.
        m_boundsheet = QByteArray(reinterpret_cast<const char*>(r.p), nameAt + cch * width);
    }

    void readSheet() {
        Record r;
        do {
            // The reader only moves forward, so a sheet offset that lies inside the globals or
            // between two record starts is passed over, and that is reported as damage.
            if (!m_reader.next(r) || r.offset > m_sheetOffset)
                damaged("sheet not found");
        } while (r.offset != m_sheetOffset);
        if (r.type != Bof)
            damaged("sheet not found");
        m_sheetBof = QByteArray(reinterpret_cast<const char*>(r.p), r.size);

        int depth = 0;
        // Set while the last formula still waits for its text. Record types not handled below
        // leave it set, so they may stand between the formula and its STRING record; any other
        // cell record clears it.
        bool pendingString = false;
        quint16 pendRow = 0, pendCol = 0, pendXf = 0;
        while (m_reader.next(r)) {
            if (r.type == Bof) {
                ++depth;
                continue;
            }
            if (r.type == EofRecord) {
                // Embedded substreams, such as charts, have their own BOF and EOF. The depth is
                // tested before it is lowered: at 0 this EOF ends the sheet, at 1 it only closes
                // the inner substream.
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
                // Row and first column come first, then 6 bytes per cell (format and RK value),
                // then the last column. A size of 18 therefore means (18 - 6) / 6 = 2 cells, and
                // each is stored as an RK record of its own.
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
                // The table is written out in the same order, so an index that passes here can be
                // copied unchanged. A BIFF5 workbook has no strings in it, so there every index
                // fails.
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

    // A lower limit only: longer records are accepted, and the callers with fixed-size cells copy
    // just the bytes they name.
    static void need(const Record& r, int size) {
        if (r.size < size)
            damaged("cell record");
    }

    // A formula cell becomes the cell of its stored result; a text result follows in a STRING
    // record, which the caller waits for.
    bool readFormula(const Record& r) {
        const uchar* result = r.p + 6;
        // A numeric result is an ordinary double. When its top two bytes are 0xFFFF, the pattern
        // would be a NaN, so the format uses it to mark other results and puts their kind in the
        // first byte.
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
        // Kinds other than text and boolean, such as errors, produce no cell, just as error values
        // do in BOOLERR records.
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
        if (m_strings.size() >= size_t(MaxSstStrings))
            throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
        uchar cell[10];
        memcpy(cell, head, 6);
        // The index is taken before the string is added: with 120 strings in the table the new one
        // becomes number 120. The texts of the sheet thus follow the shared ones, and no existing
        // index shifts.
        qToLittleEndian<quint32>(quint32(m_strings.size()), cell + 6);
        unicodeString(text, avail, m_strings);
        addCell(LabelSst, cell, 10);
    }

    // Whether XF `xf` shows its number as a date or time, the way FreeXL decides it.
    bool dateFormatted(quint16 xf) {
        // Filled on the first call, with one entry per XF, so it must not be called until all
        // formats and cell formats have been read. A custom format counts as a date if
        // readFormat() kept it; a format index beyond the table counts as no date.
        if (m_dateXf.empty() && !m_xfSizes.empty()) {
            std::vector<quint16> custom;
            for (const QByteArray& f : m_formats)
                custom.push_back(u16(raw(f)));
            qsizetype at = 0;
            for (int size : m_xfSizes) {
                const quint16 format = u16(raw(m_xfs) + at + 2);
                const bool builtin = (format >= 14 && format <= 22) || (format >= 45 && format <= 47);
                m_dateXf.push_back(builtin ||
                                   std::find(custom.begin(), custom.end(), format) != custom.end());
                at += size;
            }
        }
        return xf < m_dateXf.size() && m_dateXf[xf];
    }

    void addCell(quint16 type, const uchar* p, int size) {
        if (type == Number || type == Rk) {
            // FreeXL counts a date out day by day: a date format on a number beyond the last date
            // there is (9999-12-31) would hold it for minutes, so such a cell is read as the
            // plain number it is.
            double value = 0;
            if (type == Number) {
                value = qFromLittleEndian<double>(p + 6);
            } else {
                const quint32 rk = u32(p + 6);
                // Bit 1 marks a 30-bit signed integer, otherwise the upper 30 bits are the top of
                // a double; bit 0 divides by 100. 0x134B is 4939: shifted right by 2 it is 1234,
                // and divided by 100 it is 12.34. 0x3FF00000 has neither bit set and gives 1.0.
                if (rk & 0x02) {
                    value = double(qint32(rk) >> 2);
                } else {
                    const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
                    memcpy(&value, &bits, sizeof value);
                }
                if (rk & 0x01)
                    value /= 100;
            }
            // Written as a negated range so that NaN, which fails every comparison, is caught
            // along with negative and too large values. The format is looked up only for those.
            if (!(value >= 0 && value < LastDate) && dateFormatted(u16(p + 4))) {
                uchar plain[14];
                memcpy(plain, p, size_t(size));
                qToLittleEndian<quint16>(0xFFFF, plain + 4);
                storeCell(type, plain, size);
                return;
            }
        }
        storeCell(type, p, size);
    }

    void storeCell(quint16 type, const uchar* p, int size) {
        const quint16 row = u16(p);
        const quint16 col = u16(p + 2);
        // Has to come before the bitset is touched, as test() throws on a column of 256 or more.
        if (col >= MaxColumns)
            damaged("column out of range");
        m_maxRow = qMax<int>(m_maxRow, row);
        m_maxCol = qMax<int>(m_maxCol, col);
        if (row >= m_seen.size())
            m_seen.resize(size_t(row) + 1);
        // Only noted here; the earlier record stays in place until dropOverwrittenCells() runs.
        // m_cellCount counts both, which does no harm because it is only compared with 0.
        if (m_seen[row].test(col))
            m_duplicates = true;
        m_seen[row].set(col);
        ++m_cellCount;
        const qsizetype at = m_cellData.size();
        // Stored with its record header, so build() can append the whole buffer to the output as
        // it is.
        m_cellData.resize(at + 4 + size);
        char* out = m_cellData.data() + at;
        qToLittleEndian<quint16>(type, out);
        qToLittleEndian<quint16>(quint16(size), out + 2);
        memcpy(out + 4, p, size);
    }

    // A later record for the same cell replaces the earlier one (FreeXL would keep both and leak).
    void dropOverwrittenCells() {
        if (!m_duplicates)
            return;
        std::vector<qsizetype> starts;
        for (qsizetype at = 0; at < m_cellData.size(); at += 4 + u16(raw(m_cellData) + at + 2))
            starts.push_back(at);
        std::vector<bool> kept(starts.size());
        std::vector<std::bitset<MaxColumns>> taken(m_seen.size());
        // Going backwards, the first record met for a position is the last one written, and it
        // wins. For A1=1, B1=2, A1=3 the first is dropped and B1=2, A1=3 remain in their order.
        // The largest row and column stay correct, since a dropped cell shares its position with a
        // kept one.
        for (size_t i = starts.size(); i-- > 0;) {
            const uchar* p = raw(m_cellData) + starts[i] + 4;
            kept[i] = !taken[u16(p)].test(u16(p + 2));
            taken[u16(p)].set(u16(p + 2));
        }
        QByteArray out;
        out.reserve(m_cellData.size());
        for (size_t i = 0; i < starts.size(); ++i)
            if (kept[i])
                out.append(m_cellData.constData() + starts[i], 4 + u16(raw(m_cellData) + starts[i] + 2));
        m_cellData = out;
    }

    // The length field has 16 bits, so the payload must be under 65536 bytes.
    void append(QByteArray& out, quint16 type, const QByteArray& payload) {
        char head[4];
        qToLittleEndian<quint16>(type, head);
        qToLittleEndian<quint16>(quint16(payload.size()), head + 2);
        out.append(head, 4).append(payload);
    }

    // Every shared string whole inside one record, so that FreeXL never joins split strings;
    // the texts it cannot carry get stand-ins.
    void appendSst(QByteArray& out, CleanWorkbook& clean) {
        // The stand-ins start with a private-use character that starts no real text.
        std::vector<bool> firsts(0xF900 - 0xE000);
        for (size_t i = 0; i < m_strings.size(); ++i) {
            const QStringView s = m_strings.at(i);
            if (!s.isEmpty() && s[0].unicode() >= 0xE000 && s[0].unicode() < 0xF900)
                firsts[s[0].unicode() - 0xE000] = true;
        }
        char16_t mark = 0xE000;
        while (mark < 0xF900 && firsts[mark - 0xE000])
            ++mark;
        if (mark == 0xF900)
            damaged("shared strings");
        clean.standInMark = QChar(mark);

        QByteArray record;
        record.reserve(MaxRecord);
        record.resize(8);
        qToLittleEndian<quint32>(quint32(m_strings.size()), record.data());
        qToLittleEndian<quint32>(quint32(m_strings.size()), record.data() + 4);
        quint16 type = Sst;
        for (size_t i = 0; i < m_strings.size(); ++i) {
            QStringView s = m_strings.at(i);
            char16_t widest = 0;
            bool surrogates = false;
            for (QChar c : s) {
                widest = qMax(widest, c.unicode());
                surrogates = surrogates || c.isSurrogate();
            }
            bool narrow = widest < 0x100;
            QString standIn;
            // The 8 bytes are the counts at the head of the first record, so a string that passes
            // fits into any record: up to 8213 characters at 8 bits or 4106 at 16 bits. Empty,
            // longer and badly paired UTF-16 texts are replaced.
            if (s.isEmpty() || 3 + s.size() * (narrow ? 1 : 2) > MaxRecord - 8 ||
                (surrogates && !s.isValidUtf16())) {
                standIn = QChar(mark) + QString::number(i);
                clean.standIns.insert(standIn, s.toString());
                s = standIn;
                narrow = false;
            }
            const int bytes = 3 + int(s.size()) * (narrow ? 1 : 2);
            // The record is closed before a string that would not fit, so each string begins and
            // ends in the same record. Its own flags byte then serves, and no extra one is needed
            // at the start of the CONTINUE.
            if (record.size() + bytes > MaxRecord) {
                append(out, type, record);
                type = Continue;
                record.resize(0);
            }
            const qsizetype at = record.size();
            record.resize(at + bytes);
            char* p = record.data() + at;
            qToLittleEndian<quint16>(quint16(s.size()), p);
            p[2] = narrow ? 0 : 1;
            p += 3;
            for (QChar c : s) {
                if (narrow) {
                    *p++ = char(c.unicode());
                } else {
                    qToLittleEndian<quint16>(c.unicode(), p);
                    p += 2;
                }
            }
        }
        append(out, type, record);
    }

    CleanWorkbook build() {
        CleanWorkbook clean;
        clean.biffVersion = m_biff;
        clean.hasSheet = m_sheetOffset >= 0;
        QByteArray& out = clean.stream;
        out.reserve(qsizetype(m_strings.chars.size() * 2 + m_strings.size() * 3) + m_cellData.size() + 65536);
        append(out, Bof, m_globalsBof);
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
            // Where the 4-byte offset field will land: just past the record header about to be
            // written. It is kept as a position, not a pointer, because `out` may move as it
            // grows.
            sheetEntry = out.size() + 4;
            append(out, Boundsheet, m_boundsheet);
        }
        if (m_biff == 8)
            appendSst(out, clean);
        append(out, EofRecord, {});
        if (!clean.hasSheet)
            return clean;

        // The globals are now complete, so the sheet's BOF goes exactly at the current size. That
        // value is not known when the sheet entry is written, hence the later patch.
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + sheetEntry);
        append(out, Bof, m_sheetBof);
        dropOverwrittenCells();
        // Counts run from row and column 0, not from the first used cell: a single cell at row 9,
        // column 3 gives 10 * 4 = 40 slots. Without cells both are 0, since the maxima start at 0
        // and would otherwise suggest one cell.
        const qint64 rows = m_cellCount == 0 ? 0 : m_maxRow + 1;
        const qint64 cols = m_cellCount == 0 ? 0 : m_maxCol + 1;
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
        out.append(m_cellData);
        append(out, EofRecord, {});
        return clean;
    }

    // Must stay declared before m_reader, which takes its pointer from this member during
    // construction.
    QByteArray m_stream;
    RecordReader m_reader;
    QByteArray m_globalsBof;
    int m_biff = 8;
    quint16 m_codepage = 0;
    quint16 m_datemode = 0;
    std::vector<QByteArray> m_formats;
    QByteArray m_xfs;
    std::vector<int> m_xfSizes;
    std::vector<bool> m_dateXf;
    // Stays -1 when the workbook lists no worksheet; the output then ends after the globals.
    qint64 m_sheetOffset = -1;
    QByteArray m_boundsheet;
    QByteArray m_sheetBof;
    // The shared strings, followed by the texts found in BIFF8 cells and formula results; unused
    // for BIFF5.
    TextTable m_strings;
    QByteArray m_cellData;
    qint64 m_cellCount = 0;
    std::vector<std::bitset<MaxColumns>> m_seen; // cells met so far, by row
    bool m_duplicates = false;
    int m_maxRow = 0;
    int m_maxCol = 0;
};

} // namespace

CleanWorkbook rewriteForFreeXL(QByteArray workbookStream) {
    // Moving the array in matters for memory: clearing it in run() frees the buffer only if no
    // other copy shares it.
    return Rewriter(std::move(workbookStream)).run();
}

} // namespace brelunda
