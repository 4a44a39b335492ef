/*
 * Turns the bytes of an Excel workbook stream into the cells of its first worksheet. Parser reads
 * the workbook globals first, because cells need the number formats, date mode, shared strings and
 * code page collected there, and then jumps to the sheet and adds its cells to the result.
 * RecordReader feeds both passes with records checked against the stream's length. Records point
 * into the caller's bytes, which must stay in place until parsing ends. Input that breaks the
 * expected structure ends in a DbError.
 */
#include "BiffParser.h"

#include "DbError.h"
#include "NumberFormat.h"

#include <QHash>
#include <QStringDecoder>
#include <QtEndian>
#include <vector>

namespace brelunda {

namespace {

// The record types the parser acts on. Both reading loops pass over types they have no case for,
// so unknown records do no harm.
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
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    StringResult = 0x0207,
    Rk = 0x027E,
    Format = 0x041E,
    Bof = 0x0809,
};

// Limit for a record's body in bytes, without its 4-byte header.
constexpr int MaxRecord = 8224;
// Valid column numbers are 0 to 255; column() refuses the rest.
constexpr int MaxColumns = 256;

// Being noreturn, it can stand as a guard: code after a failed check is never reached.
[[noreturn]] void damaged(const char* why) {
    throw DbError(DbErrorCode::Damaged, QStringLiteral("damaged workbook: %1").arg(QLatin1String(why)));
}

// Reads through a byte pointer, so the value needs no alignment and comes out the same on any host
// byte order.
quint16 u16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}

// A view of one record: `p` points at the body inside the stream and owns nothing, `size` is the
// body's length and `offset` is where the header starts.
struct Record {
    quint16 type;
    const uchar* p;
    int size;
    qint64 offset;
};

// Walks the records of a stream in order, checking each one's length against the stream.
class RecordReader {
public:
    explicit RecordReader(QByteArrayView s)
        : m_base(reinterpret_cast<const uchar*>(s.data())), m_size(s.size()) {}

    // Moves past the 4 header bytes and the body. At the end of the stream the position stays
    // where it is.
    bool next(Record& r) {
        if (!peek(r))
            return false;
        m_at += 4 + r.size;
        return true;
    }
    // Looks at the record without moving. Fewer than 4 bytes left, or an all-zero header, counts
    // as the end and returns false; a body that is too long or runs past the stream throws.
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
    void seek(qint64 offset) {
        // An offset equal to the stream's size is accepted, and the following next() then returns
        // false.
        if (offset < 0 || offset > m_size)
            damaged("sheet not found");
        m_at = offset;
    }

private:
    const uchar* m_base;
    qint64 m_size;
    qint64 m_at = 0;
};

// `count` characters of one byte (Latin-1, the high byte dropped) or two (UTF-16LE) each.
void widen(char16_t* dst, const uchar* src, int count, bool wide) {
    // Nothing is checked here: the caller makes sure that `src` holds `count` bytes, or twice as
    // many when wide, and that `dst` has room for `count` characters.
    if (wide) {
        for (int i = 0; i < count; ++i)
            dst[i] = u16(src + 2 * i);
    } else {
        for (int i = 0; i < count; ++i)
            dst[i] = src[i];
    }
}

// The Qt name of a Windows code page number that BIFF5 text may be written in.
QByteArray codecName(quint16 codepage) {
    // The single cases must come before the ranges below: 720 lies between 437 and 869 and would
    // otherwise become "IBM720".
    switch (codepage) {
    case 367:
        return "US-ASCII";
    case 720:
        return "x-IBM720";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
    case 0x8000:
        return "macintosh";
    case 0x8001:
        return "windows-1252";
    default:
        break;
    }
    // The ranges build a name from the number, such as "windows-1252" or "IBM850", without knowing
    // whether Qt has that codec, so the caller tests the decoder. Any other number, including the
    // 0 left when no code page was given, ends as windows-1254.
    if (codepage == 874 || (codepage >= 1250 && codepage <= 1258))
        return "windows-" + QByteArray::number(codepage);
    if (codepage >= 437 && codepage <= 869)
        return "IBM" + QByteArray::number(codepage);
    return "windows-1254";
}

// Walks the shared string table across its CONTINUE records, where the characters of a string
// may be split with a fresh flags byte at each record boundary.
class SstReader {
public:
    // Expects the SST record followed by its CONTINUE records in stream order, at least one record
    // in all.
    explicit SstReader(std::vector<Record> parts) : m_parts(std::move(parts)) {
        for (const Record& r : m_parts)
            m_left += r.size;
    }

    // Adds every string in order, empty ones too, because cells refer to a string by its position
    // in this table. Skipping one would shift all the later numbers.
    void read(SheetCells& cells) {
        if (m_parts.front().size < 8)
            damaged("shared strings");
        const quint32 declared = u32(m_parts.front().p + 4);
        m_at = 8;
        m_left -= 8;
        // The declared count is only an upper limit: when the records end between two strings,
        // reading stops without an error. An end inside a string throws.
        for (quint32 n = 0; n < declared; ++n) {
            if (!ensure())
                break;
            const int cch = int(number(2));
            const quint8 flags = quint8(number(1));
            // Both optional fields are read here although their contents are skipped, since they
            // stand before the characters and their sizes are needed after them. The order of
            // these two lines is the order in the stream.
            const int runs = (flags & 0x08) ? int(number(2)) : 0;
            const quint32 ext = (flags & 0x04) ? quint32(number(4)) : 0;
            if (cch > m_left) // every character takes at least one byte
                damaged("shared strings");
            bool wide = flags & 0x01;
            char16_t* dst = cells.newText(cch);
            int done = 0;
            while (done < cch) {
                if (m_at == part().size) {
                    next();
                    if (part().size == 0)
                        damaged("shared strings");
                    // The new record's flags byte decides the width from here on, so one string
                    // may have 4 two-byte characters in one record and 6 one-byte characters in
                    // the next.
                    wide = part().p[m_at] & 0x01;
                    advance(1);
                }
                const int width = wide ? 2 : 1;
                // The division rounds down to whole characters. With 7 bytes left and two-byte
                // characters it takes 3; if more are due, the odd byte makes the next `take` 0,
                // which is refused instead of looping forever.
                const int take = qMin<int>(cch - done, (part().size - m_at) / width);
                if (take == 0)
                    damaged("shared strings");
                widen(dst + done, part().p + m_at, take, wide);
                done += take;
                advance(take * width);
            }
            // Passes over the formatting runs, 4 bytes each, and the extension data: 2 runs and 10
            // extension bytes skip 18. No flags byte is expected at a record boundary here, unlike
            // within the characters.
            skip(4LL * runs + ext);
        }
    }

private:
    const Record& part() const { return m_parts[m_index]; }
    // Keeps m_at and m_left in step. Each byte consumed has to go through here, or the length
    // check in read() would compare with a wrong remainder.
    void advance(int n) {
        m_at += n;
        m_left -= n;
    }
    void next() {
        if (++m_index >= m_parts.size())
            damaged("shared strings cut short");
        m_at = 0;
    }
    // Whether another string starts here, moving over a finished record.
    bool ensure() {
        // A loop and not a single step, so that records without any bytes are passed over too.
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
        // The lowest byte comes first: 0x34 followed by 0x12 gives 0x1234.
        quint32 v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_at == part().size)
                next();
            v |= quint32(part().p[m_at]) << (8 * i);
            advance(1);
        }
        return v;
    }
    void skip(qint64 n) {
        while (n > 0) {
            if (m_at == part().size)
                next();
            const int take = int(qMin<qint64>(n, part().size - m_at));
            advance(take);
            n -= take;
        }
    }

    std::vector<Record> m_parts;
    // m_index is the current part and m_at the next byte in it. When m_at equals the part's size,
    // the move to the next part is still due, and each reading method makes it only when it needs
    // another byte.
    size_t m_index = 0;
    int m_at = 0;
    qint64 m_left = 0; // bytes not yet read, in all parts
};

// Good for one run: run() moves the result out, so each stream needs a new Parser.
class Parser {
public:
    explicit Parser(QByteArrayView stream) : m_reader(stream) {
        // Every cell record takes at least 10 bytes, most take 14: room for all cells at once.
        m_out.cells.reserve(stream.size() / 14);
    }

    ParsedWorkbook run() {
        readGlobals();
        // Without a worksheet the result is still returned, with hasSheet false and no cells read.
        m_out.hasSheet = m_sheetOffset >= 0;
        if (m_out.hasSheet)
            readSheet();
        m_out.cells.index();
        return std::move(m_out);
    }

private:
    void readGlobals() {
        Record bof;
        // The first record must be a BOF holding at least a version and a stream kind. Failures up
        // to here report NotAWorkbook, while later structural faults report damage.
        if (!m_reader.next(bof) || bof.type != Bof || bof.size < 4)
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel workbook"));
        const quint16 version = u16(bof.p);
        if (version == 0x0600)
            m_out.biffVersion = 8;
        else if (version == 0x0500)
            m_out.biffVersion = 5;
        else
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel 5.0 or later workbook"));
        if (u16(bof.p + 2) != 0x0005)
            throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("no workbook globals"));

        quint16 codepage = 0;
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
                codepage = u16(r.p);
                break;
            case Datemode:
                if (r.size < 2)
                    damaged("date mode");
                m_out.dates1904 = u16(r.p) != 0;
                break;
            case Format:
                readFormat(r);
                break;
            case Xf:
                if (r.size < 4)
                    damaged("cell format");
                // The position in this list is the number by which cell records name their format,
                // so every XF record has to add exactly one entry.
                m_xfFormats.push_back(u16(r.p + 2));
                break;
            case Boundsheet:
                readBoundsheet(r);
                break;
            case Sst: {
                std::vector<Record> parts{r};
                Record more;
                // Peeking first leaves the record after the last CONTINUE for the main loop, which
                // would otherwise miss it.
                while (m_reader.peek(more) && more.type == Continue) {
                    parts.push_back(more);
                    m_reader.next(more);
                }
                // A further table is ignored once one has supplied strings, since appending it
                // would mix two numberings.
                if (m_out.biffVersion == 8 && m_sharedStrings == 0) {
                    SstReader(std::move(parts)).read(m_out.cells);
                    // Remembered now because cells of the sheet later add texts of their own
                    // behind the shared ones, and a shared index must not reach those.
                    m_sharedStrings = m_out.cells.textCount();
                }
                break;
            }
            default:
                break;
            }
        }
        if (m_out.biffVersion == 5) {
            // Chosen after the loop, so the code page record may stand anywhere in the globals. A
            // codec that Qt does not offer falls back to windows-1254.
            m_decoder = QStringDecoder(codecName(codepage == 1200 ? 1254 : codepage).constData());
            if (!m_decoder.isValid())
                m_decoder = QStringDecoder("windows-1254");
        }
        // Resolved once all records are read, so a cell format may come before the number format
        // it names. A format defined in the file takes precedence over the built-in one of the
        // same number.
        m_xfKinds.reserve(m_xfFormats.size());
        for (quint16 format : m_xfFormats)
            m_xfKinds.push_back(m_formats.value(format, builtinFormatKind(format)));
    }

    void readFormat(const Record& r) {
        QString code;
        if (m_out.biffVersion == 8) {
            if (r.size < 2)
                damaged("number format");
            // The code is read into a store of its own. In m_out.cells it would take up a text
            // number and shift the shared strings.
            SheetCells one;
            unicodeString(r.p + 2, r.size - 2, one);
            code = one.text(0).toString();
        } else {
            if (r.size < 3 || 3 + r.p[2] > r.size)
                damaged("number format");
            code = QString::fromLatin1(reinterpret_cast<const char*>(r.p + 3), r.p[2]);
        }
        const quint16 index = u16(r.p);
        // The first definition of a format number wins.
        if (!m_formats.contains(index))
            m_formats.insert(index, formatKind(code));
    }

    void readBoundsheet(const Record& r) {
        if (r.size < 8)
            damaged("sheet entry");
        const int cch = r.p[6];
        const int width = (m_out.biffVersion == 8 && (r.p[7] & 0x01)) ? 2 : 1;
        const int nameAt = m_out.biffVersion == 8 ? 8 : 7;
        // Every sheet entry is checked, even those not used. In BIFF8 a name of 8 characters needs
        // 8 + 8 = 16 bytes, or 24 when the characters are two bytes wide.
        if (cch == 0 || nameAt + cch * width > r.size)
            damaged("sheet name");
        if (m_sheetOffset < 0 && r.p[5] == 0) // only the first worksheet is read
            m_sheetOffset = u32(r.p);
    }

    void readSheet() {
        m_reader.seek(m_sheetOffset);
        Record r;
        if (!m_reader.next(r) || r.type != Bof)
            damaged("sheet not found");

        // Counts streams nested inside the sheet, whose records are skipped. A nested BOF raises
        // it to 1, its EOF lowers it to 0, and the next EOF finds 0 and ends the sheet.
        int depth = 0;
        // Set between a formula with a text result and the STRING record that carries the text.
        // Cell records clear it, while types without a case leave it set, so other records may
        // stand in between.
        bool pendingString = false;
        quint16 pendRow = 0, pendCol = 0;
        while (m_reader.next(r)) {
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
                addNumber(u16(r.p), u16(r.p + 2), u16(r.p + 4), qFromLittleEndian<double>(r.p + 6), false);
                pendingString = false;
                break;
            case Rk:
                need(r, 10);
                addRk(u16(r.p), u16(r.p + 2), u16(r.p + 4), u32(r.p + 6));
                pendingString = false;
                break;
            case Mulrk: {
                // The body is the row, the first column, 6 bytes per cell and 2 closing bytes that
                // are not read. A size of 24 gives (24 - 6) / 6 = 3 cells in neighbouring columns.
                if (r.size < 12 || (r.size - 6) % 6 != 0)
                    damaged("cell record");
                const int n = (r.size - 6) / 6;
                for (int k = 0; k < n; ++k)
                    addRk(u16(r.p), u16(r.p + 2) + k, u16(r.p + 4 + 6 * k), u32(r.p + 6 + 6 * k));
                pendingString = false;
                break;
            }
            case BoolErr:
                need(r, 8);
                if (r.p[7] == 0) // error values read as empty cells
                    addCell(u16(r.p), u16(r.p + 2), WorkbookCell::Type::Integer, r.p[6] ? 1 : 0);
                pendingString = false;
                break;
            case Label:
            case RString:
                need(r, 8);
                addText(u16(r.p), u16(r.p + 2), r.p + 6, r.size - 6);
                pendingString = false;
                break;
            case LabelSst: {
                need(r, 10);
                const quint32 index = u32(r.p + 6);
                // In BIFF5 no shared strings are loaded and the count stays 0, so any such cell is
                // refused.
                if (index >= m_sharedStrings)
                    damaged("shared string index");
                if (!m_out.cells.text(index).isEmpty())
                    addTextCell(u16(r.p), u16(r.p + 2), index);
                pendingString = false;
                break;
            }
            case Formula:
                need(r, 20);
                pendingString = readFormula(r);
                pendRow = u16(r.p);
                pendCol = u16(r.p + 2);
                break;
            case StringResult:
                // Uses the position saved from the formula, since the STRING record has none.
                // Without a waiting formula the text is ignored.
                if (pendingString)
                    addText(pendRow, pendCol, r.p, r.size);
                pendingString = false;
                break;
            default:
                break;
            }
        }
        // Reached when the records run out before the sheet's own EOF.
        damaged("sheet cut short");
    }

    static void need(const Record& r, int size) {
        if (r.size < size)
            damaged("cell record");
    }

    // A formula cell is the cell of its stored result; a text result follows in a STRING record,
    // which the caller waits for.
    bool readFormula(const Record& r) {
        const uchar* result = r.p + 6;
        // The result takes 8 bytes. Unless the last two are 0xFFFF, all 8 are a double; otherwise
        // the first byte tells text (0) from boolean (1), and other kinds leave the cell empty.
        if (u16(result + 6) != 0xFFFF) {
            addNumber(u16(r.p), u16(r.p + 2), u16(r.p + 4), qFromLittleEndian<double>(result), false);
            return false;
        }
        if (result[0] == 0)
            return true;
        if (result[0] == 1)
            addCell(u16(r.p), u16(r.p + 2), WorkbookCell::Type::Integer, result[2] ? 1 : 0);
        return false;
    }

    void addRk(quint16 row, int col, quint16 xf, quint32 rk) {
        double value = 0;
        // Bit 1 marks a signed 30-bit integer, and bit 0 asks for division by 100. 4938 holds 1234
        // and stays an Integer; 4939 holds the same number divided, so it becomes 12.34 as a
        // Double.
        if (rk & 0x02) {
            value = double(qint32(rk) >> 2);
        } else {
            // Without bit 1, the upper 30 bits are the top of a double whose other bits are zero:
            // 0x3FF00000 gives 1.0.
            const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
            memcpy(&value, &bits, sizeof value);
        }
        if (rk & 0x01)
            value /= 100;
        addNumber(row, col, xf, value, (rk & 0x03) == 0x02);
    }

    // A number under a date or time format becomes a date or time while it is one of the
    // calendar's days; any other number stays a number.
    void addNumber(quint16 row, int col, quint16 xf, double value, bool integer) {
        WorkbookCell::Type type = integer ? WorkbookCell::Type::Integer : WorkbookCell::Type::Double;
        // A cell naming a format that does not exist is treated as a plain number, not as damage.
        const FormatKind kind = xf < m_xfKinds.size() ? m_xfKinds[xf] : FormatKind::Number;
        if (kind != FormatKind::Number && serialDate(value, m_out.dates1904))
            type = kind == FormatKind::Date       ? WorkbookCell::Type::Date
                   : kind == FormatKind::DateTime ? WorkbookCell::Type::DateTime
                                                  : WorkbookCell::Type::Time;
        addCell(row, col, type, value);
    }

    void addCell(quint16 row, int col, WorkbookCell::Type type, double number) {
        SheetCell c;
        c.number = number;
        c.row = row;
        c.column = column(col);
        c.type = type;
        m_out.cells.add(c);
    }

    void addTextCell(quint16 row, int col, quint32 text) {
        SheetCell c;
        c.text = text;
        c.row = row;
        c.column = column(col);
        c.type = WorkbookCell::Type::Text;
        m_out.cells.add(c);
    }

    static quint16 column(int col) {
        // Takes an int so that a MULRK record can count past the limit without wrapping: two
        // values starting at column 255 reach 256 and are refused before the narrowing.
        if (col >= MaxColumns)
            damaged("column out of range");
        return quint16(col);
    }

    // A text cell; `text` is the string as the record stores it (BIFF5: 16-bit count and
    // code-page bytes; BIFF8: unicode string). An empty text is an empty cell.
    void addText(quint16 row, int col, const uchar* text, int avail) {
        if (m_out.biffVersion == 5) {
            if (avail < 2)
                damaged("text cell");
            const int cch = u16(text);
            if (2 + cch > avail)
                damaged("text cell");
            if (cch == 0)
                return;
            // Clears what an incomplete character in an earlier cell may have left, which would
            // otherwise spoil the start of this one.
            m_decoder.resetState();
            const QString decoded = m_decoder.decode(QByteArrayView(text + 2, cch));
            // Room is made for the decoded length, not for the byte count, because in a
            // double-byte code page two bytes can become one character.
            std::copy(decoded.begin(), decoded.end(),
                      reinterpret_cast<QChar*>(m_out.cells.newText(decoded.size())));
        } else {
            // The text is stored before it is tested, so an empty one stays in the store without
            // any cell pointing to it.
            unicodeString(text, avail, m_out.cells);
            if (m_out.cells.text(m_out.cells.textCount() - 1).isEmpty())
                return;
        }
        // Refers to the text just added, so nothing may be stored between that step and this call.
        addTextCell(row, col, m_out.cells.textCount() - 1);
    }

    // Reads a BIFF8 unicode string (16-bit count, flags, optional rich-text and extension fields)
    // held whole inside one record, into `texts`.
    static void unicodeString(const uchar* p, int avail, SheetCells& texts) {
        if (avail < 3)
            damaged("string");
        const int cch = u16(p);
        const quint8 flags = p[2];
        // Starts behind the 2-byte count and the flags, then passes over 2 bytes for the rich-text
        // field and 4 for the extension field. The data those fields describe follows the
        // characters and is left unread.
        int at = 3;
        if (flags & 0x08)
            at += 2;
        if (flags & 0x04)
            at += 4;
        const int width = (flags & 0x01) ? 2 : 1;
        // Checked before newText, so a length that the record cannot hold adds no text. Ten
        // two-byte characters without optional fields need 3 + 20 = 23 bytes.
        if (at + qint64(cch) * width > avail)
            damaged("string");
        widen(texts.newText(cch), p + at, cch, width == 2);
    }

    RecordReader m_reader;
    ParsedWorkbook m_out;
    QHash<quint16, FormatKind> m_formats; // custom number formats, by index
    std::vector<quint16> m_xfFormats;     // number format of each cell format
    // Runs parallel to m_xfFormats and is filled at the end of readGlobals, before any cell asks
    // for its kind.
    std::vector<FormatKind> m_xfKinds;
    // The texts with numbers below this are the shared ones; those from here on belong to single
    // cells.
    quint32 m_sharedStrings = 0;
    // Stays -1 until a worksheet entry is found, which run() takes to mean there is no sheet.
    qint64 m_sheetOffset = -1;
    // Set up for BIFF5 only; BIFF8 strings are widened without it.
    QStringDecoder m_decoder;
};

} // namespace

// A DbError thrown on the way passes straight through, so the caller never receives a partly read
// workbook.
ParsedWorkbook parseWorkbookStream(QByteArrayView stream) {
    return Parser(stream).run();
}

} // namespace brelunda
