#include "StudentImport.h"

#include "Attempt.h"
#include "BarcodeText.h"
#include "Numbers.h"
#include "RunStateError.h"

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
    return QString::number(v, 'G', 15);
}

// "YYYY-MM-DD" -> "DD.MM.YYYY"
QString turkishDate(QStringView iso) {
    if (iso.size() < 10)
        return iso.toString();
    return QStringLiteral("%1.%2.%3").arg(iso.mid(8, 2), iso.mid(5, 2), iso.left(4));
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
    case T::Time:
        return cell.text;
    case T::Date:
        return turkishDate(cell.text);
    case T::DateTime: {
        const QStringView time = QStringView(cell.text).mid(11);
        if (time.isEmpty() || time == u"00:00:00")
            return turkishDate(cell.text);
        return turkishDate(cell.text) + u' ' + time.toString();
    }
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

void StudentImport::store(Recordset& students, int column, const QString& target, const WorkbookCell& cell,
                          bool textColumn) const {
    QString text = cellText(cell, textColumn);
    if (target.left(6) == QStringLiteral("Kapama"))
        text = coverFlag(text);
    else if (column < RightAlignRows && m_choices.mapping[column].rightAlign)
        text = rightAligned(text, cell.isEmpty(), fieldKindOf(target), m_state);
    attempt([&] { students.setValue(target, text); });
}

int StudentImport::run(const Workbook& sheet, Recordset& students) const {
    const int columns = qMin(sheet.columnCount(), MappingRowCount);
    std::vector<bool> textColumn(columns);
    for (int k = 0; k < columns; ++k)
        textColumn[k] = sheet.isTextColumn(k);
    const bool photo = !m_choices.photoTarget.isEmpty() && !m_choices.photoColumn.isEmpty();
    const bool barcode = !m_choices.barcodeTarget.isEmpty() && !m_choices.barcodeColumn.isEmpty();
    const int photoColumn = photo ? sheet.columnPosition(m_choices.photoColumn) : -1;
    const int barcodeColumn = barcode ? sheet.columnPosition(m_choices.barcodeColumn) : -1;

    int stored = 0;
    for (int r = 0; r < sheet.recordCount(); ++r) {
        if (sheet.recordIsEmpty(r))
            break;
        students.addNew();
        for (int f = 0; f < students.fieldCount(); ++f)
            attempt([&] { students.setValue(f, Blank); });
        for (int k = 0; k < columns; ++k) {
            const QString& target = m_choices.mapping[k].target;
            if (!target.isEmpty())
                store(students, k, target, sheet.cell(r, k), textColumn[k]);
        }
        if (photoColumn >= 0) {
            const WorkbookCell key = sheet.cell(r, photoColumn);
            attempt([&] {
                students.setValue(m_choices.photoTarget, key.isEmpty() ? DbValue() : DbValue(valueText(key)));
            });
        }
        if (barcodeColumn >= 0) {
            if (const auto text = barcodeText(valueText(sheet.cell(r, barcodeColumn))))
                attempt([&] { students.setValue(m_choices.barcodeTarget, *text); });
        }
        students.update();
        ++stored;
    }
    return stored;
}

void StudentImport::inOneTransaction(Database& db, const std::function<void()>& steps) {
    db.beginTransaction();
    try {
        steps();
    } catch (...) {
        db.rollback();
        throw;
    }
    db.commit();
}

} // namespace brelunda
