#include "StudentImport.h"

#include "Attempt.h"
#include "BarcodeText.h"
#include "Numbers.h"
#include "RunStateError.h"

#include <charconv>
#include <cmath>

namespace brelunda {

namespace {

const QString Blank = QStringLiteral(" ");
constexpr int MaxFill = 4096;

QString numberText(double v) {
    if (v == 0)
        return QStringLiteral("0");
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    // Fifteen significant digits, with a point whatever the locale (printf would follow it).
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15).ptr;
    QString out = QString::fromLatin1(text, end - text);
    out.replace(u'e', u'E');
    return out;
}

// Three numbers with `separator` between them, the first two in two digits and the last in
// `lastDigits`, zeros in front: "27.12.2026", "10:30:00".
QString threeParts(int first, int second, int last, char separator, int lastDigits) {
    char text[10];
    const int values[] = {first, second, last};
    int at = 0;
    for (int part = 0; part < 3; ++part) {
        const int width = part == 2 ? lastDigits : 2;
        for (int i = width - 1, v = values[part]; i >= 0; --i, v /= 10)
            text[at + i] = char('0' + v % 10);
        at += width;
        if (part < 2)
            text[at++] = separator;
    }
    return QString::fromLatin1(text, at);
}

QString dayText(const SerialDate& d) {
    return threeParts(d.day, d.month, d.year, '.', 4);
}

QString timeText(const SerialDate& d) {
    return threeParts(d.hour, d.minute, d.second, ':', 2);
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString valueText(const WorkbookCell& cell) {
    using T = WorkbookCell::Type;
    switch (cell.type) {
    case T::Empty:
        return QString();
    case T::Integer:
    case T::Double:
        return numberText(cell.number);
    case T::Text:
        return cell.text;
    case T::Time:
        return timeText(cell.date);
    case T::Date:
        return dayText(cell.date);
    case T::DateTime:
        if (cell.date.hour == 0 && cell.date.minute == 0 && cell.date.second == 0)
            return dayText(cell.date);
        return dayText(cell.date) + u' ' + timeText(cell.date);
    }
    return QString();
}

QString cellText(const WorkbookCell& cell, bool textColumn) {
    if (cell.isEmpty())
        return Blank;
    if (cell.type == WorkbookCell::Type::Text && textColumn)
        return cell.text;
    const QString text = trimBlanks(valueText(cell));
    return text.isEmpty() ? Blank : text;
}

QString coverFlag(const QString& text) {
    static const QStringList set{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("E"),
                                 QStringLiteral("x")};
    return set.contains(text) ? QStringLiteral("1") : Blank;
}

QString rightAligned(const QString& text, bool emptyCell, int kind, const RunState& state) {
    if (emptyCell)
        return text;
    int window = -1;
    for (int r = qMax(1, int(state.TextFieldCount) + 1); r < FieldTableRows; ++r) {
        if (state.FieldTable[r][0] == Cell(0))
            break;
        if (state.FieldTable[r][0] == Cell(kind)) {
            double w = 0;
            try {
                w = roundHalfEven(state.FieldTable[r][2].toNumber());
            } catch (const RunStateError&) {
            }
            window = w >= 1 && w <= MaxWindows ? int(w) : 0;
        }
    }
    if (window < 0)
        return text;
    const double length = window ? leadingNumber(state.WindowLength[window]) : 0;
    if (text.size() >= length)
        return text;
    const int fill = int(qMin<double>(roundHalfEven(length - text.size()), MaxFill));
    const QChar pad = state.WindowCharset[window].contains(u'0') ? u'0' : u' ';
    return QString(fill, pad) + text;
}

StudentImport::StudentImport(ImportChoices choices, const RunState& state)
    : m_choices(std::move(choices)), m_state(state) {}

ImportCount StudentImport::run(const Workbook& sheet, Recordset& students) const {
    // What each mapped column does, worked out once: the AnaKod position it writes (-1: none
    // such), whether it is a cover flag, and the field kind it right-aligns to (0: none).
    struct Target {
        int position = -1;
        bool cover = false;
        int alignKind = 0;
        bool textColumn = false;
    };
    const int columns = qMin(sheet.columnCount(), MappingRowCount);
    std::vector<Target> targets(columns);
    for (int k = 0; k < columns; ++k) {
        const MappingRow& m = m_choices.mapping[k];
        if (m.target.isEmpty())
            continue;
        attempt([&] { targets[k].position = students.fieldPosition(m.target); });
        targets[k].cover = m.target.left(6) == QStringLiteral("Kapama");
        if (!targets[k].cover && k < RightAlignRows && m.rightAlign)
            targets[k].alignKind = fieldKindOf(m.target);
        targets[k].textColumn = sheet.isTextColumn(k);
    }
    int photoColumn = -1, photoTarget = -1, barcodeColumn = -1, barcodeTarget = -1;
    if (!m_choices.photoTarget.isEmpty() && !m_choices.photoColumn.isEmpty()) {
        photoColumn = sheet.columnPosition(m_choices.photoColumn);
        attempt([&] { photoTarget = students.fieldPosition(m_choices.photoTarget); });
    }
    if (!m_choices.barcodeTarget.isEmpty() && !m_choices.barcodeColumn.isEmpty()) {
        barcodeColumn = sheet.columnPosition(m_choices.barcodeColumn);
        attempt([&] { barcodeTarget = students.fieldPosition(m_choices.barcodeTarget); });
    }

    // Every column of a new row starts as " ". A mapped column gets its blank only when its own
    // write is refused before any other write reached it, which leaves the same row.
    std::vector<char> mapped(size_t(students.fieldCount()), 0);
    for (const Target& t : targets)
        if (t.position >= 0)
            mapped[size_t(t.position)] = 1;
    std::vector<char> written;
    // One cell per sheet column, read into row after row: the store lets go of a row's texts
    // once it has stored them, so the next row's texts reuse their memory.
    std::vector<WorkbookCell> cells(static_cast<size_t>(columns));

    const Database& store = students.database();
    const bool inTransaction = store.inTransaction();
    ImportCount count;
    for (int r = 0; r < sheet.recordCount(); ++r) {
        if (sheet.recordIsEmpty(r))
            break;
        students.addNew();
        for (int f = 0; f < students.fieldCount(); ++f)
            if (!mapped[size_t(f)])
                attempt([&] { students.setValue(f, Blank); });
        written.assign(mapped.size(), 0);
        for (int k = 0; k < columns; ++k) {
            const Target& t = targets[k];
            if (t.position < 0)
                continue;
            WorkbookCell& cell = cells[size_t(k)];
            sheet.readCell(r, k, cell);
            QString text = cellText(cell, t.textColumn);
            if (t.cover)
                text = coverFlag(text);
            else if (t.alignKind)
                text = rightAligned(text, cell.isEmpty(), t.alignKind, m_state);
            if (attempt([&] { students.setValue(t.position, std::move(text)); }))
                written[size_t(t.position)] = 1;
            else if (!written[size_t(t.position)])
                attempt([&] { students.setValue(t.position, Blank); });
        }
        if (photoColumn >= 0 && photoTarget >= 0) {
            const WorkbookCell key = sheet.cell(r, photoColumn);
            attempt(
                [&] { students.setValue(photoTarget, key.isEmpty() ? DbValue() : DbValue(valueText(key))); });
        }
        if (barcodeColumn >= 0 && barcodeTarget >= 0) {
            if (const auto text = barcodeText(valueText(sheet.cell(r, barcodeColumn))))
                attempt([&] { students.setValue(barcodeTarget, *text); });
        }
        try {
            students.update();
        } catch (const DbError& error) {
            // The store refused this row alone. After some failures SQLite ends the transaction
            // itself, and the rows after it would be stored one by one into whatever table is
            // left: that, like any other failure, ends the import.
            if (error.code() != DbErrorCode::WriteRefused || store.inTransaction() != inTransaction)
                throw;
            students.cancelUpdate();
            ++count.refused;
            continue;
        }
        ++count.stored;
    }
    return count;
}

void StudentImport::inOneTransaction(Database& db, const std::function<void()>& steps) {
    db.beginTransaction();
    try {
        steps();
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace brelunda
