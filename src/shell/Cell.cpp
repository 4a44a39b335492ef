/*
 * Converts a run-state value to a number or text and compares two of them.
 */
#include "Cell.h"

#include "RunStateError.h"

#include <QLocale>

namespace brelunda {

double Cell::toNumber() const {
    if (isEmpty())
        return 0;
    if (isNumber())
        return std::get<double>(m_value);
    bool ok = false;
    // The C locale keeps the dot as decimal point whatever the system's language. A blank text
    // fails here and throws, unlike an empty cell, which gives 0.
    const double v = QLocale::c().toDouble(std::get<QString>(m_value).trimmed(), &ok);
    if (!ok)
        throw RunStateError(QStringLiteral("not a number: %1").arg(std::get<QString>(m_value)));
    return v;
}

QString Cell::toText() const {
    if (isEmpty())
        return QString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    if (isNumber())
        return QString::number(std::get<double>(m_value), 'g', 15);
    return std::get<QString>(m_value);
}

bool operator==(const Cell& a, const Cell& b) {
    if (a.isEmpty() && b.isEmpty())
        return true;
    if (a.isEmpty())
        return b.isNumber() ? std::get<double>(b.m_value) == 0 : std::get<QString>(b.m_value).isEmpty();
    // Swaps the operands once, so the branch above decides.
    if (b.isEmpty())
        return b == a;
    if (a.isNumber() != b.isNumber())
        return false;
    if (a.isNumber())
        return std::get<double>(a.m_value) == std::get<double>(b.m_value);
    return std::get<QString>(a.m_value) == std::get<QString>(b.m_value);
}

} // namespace brelunda
