/*
 * Reads numbers out of operator and database text and narrows them to 16 bits. ParseDecimalComma
 * only rewrites the separators and leaves the reading to leadingNumber, which answers 0 for
 * unreadable text. toInt16 is the strict end: it throws where the readers give 0.
 */
#include "Numbers.h"

#include "RunStateError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace brelunda {
namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Sums in double, so long digit runs do not wrap; one too large for a double gives 0. "FF" in
// radix 16 is 15 * 16 + 15 = 255.
double radixInteger(const QString& digits, int radix) {
    double value = 0;
    for (QChar c : digits) {
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (radix == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F')
            d = c.toUpper().unicode() - u'A' + 10;
        if (d < 0 || d >= radix)
            break;
        value = value * radix + d;
        if (!std::isfinite(value))
            return 0;
    }
    return value;
}

} // namespace

double leadingNumber(QStringView text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            s.append(c);

    if (s.size() >= 2 && s[0] == u'&') {
        const QChar kind = s[1].toUpper();
        if (kind == u'H')
            return radixInteger(s.mid(2), 16);
        if (kind == u'O')
            return radixInteger(s.mid(2), 8);
    }

    std::string number;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        number += char(s[i++].unicode());
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            number += char(c.unicode());
            digits = true;
        } else if (c == u'.' && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    // The exponent is collected apart and joined only once it has a digit, so "5E+" still reads as
    // 5. A "D" becomes "e", the only form from_chars knows: "1D3" gives 1000.
    if (i < s.size() && (s[i].toUpper() == u'E' || s[i].toUpper() == u'D')) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
            exponent += char(s[j++].unicode());
        bool expDigits = false;
        for (; j < s.size() && s[j] >= u'0' && s[j] <= u'9'; ++j) {
            exponent += char(s[j].unicode());
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    // from_chars ignores the process locale, so "." stays the only decimal point.
    const char* begin = number.c_str();
    // from_chars accepts a leading minus but no plus.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, number.c_str() + number.size(), value);
    if (result.ec != std::errc())
        return 0;
    return std::isfinite(value) ? value : 0;
}

double ParseDecimalComma(const QString& text) {
    QString s = text;
    const qsizetype comma = s.indexOf(u',');
    // The semicolon holds the decimal place while the points are removed: "1.234,5" becomes
    // "1.234;5", "1234;5" and then "1234.5". A second comma stays and ends the reading, so "1,2,3"
    // gives 1.2.
    if (comma >= 0)
        s[comma] = u';';
    s.remove(u'.');
    const qsizetype semi = s.indexOf(u';');
    if (semi >= 0)
        s[semi] = u'.';
    return leadingNumber(s);
}

double roundHalfEven(double value) {
    return std::nearbyint(value); // default rounding mode is to nearest, ties to even
}

qint16 toInt16(double value) {
    const double r = roundHalfEven(value);
    // The range is checked after rounding: 32767.4 fits as 32767, while 32767.5 rounds to 32768
    // and throws.
    if (!std::isfinite(r) || r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        throw RunStateError(QStringLiteral("value does not fit 16 bits: %1").arg(value));
    return static_cast<qint16>(r);
}

} // namespace brelunda
