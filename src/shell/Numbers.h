#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace brelunda {

// The leading-number rule: how every number is read out of a text. Blanks, tabs and line feeds
// are ignored wherever they stand; "&H"/"&O" at the start read a hexadecimal/octal integer;
// otherwise an optional sign, digits with at most one "." and an optional exponent (E or D, either
// case, optional sign, digits). Reading stops at the first character that does not fit; nothing
// read gives 0. Only "." is a decimal point. Never fails; the result is always finite.
double leadingNumber(QStringView text);

// Centimetre text as the operator types it: the first "," is the decimal point and every "."
// a thousands separator ("2,5" -> 2.5, "1.234,5" -> 1234.5, "2.5" -> 25). Never fails.
double ParseDecimalComma(const QString& text);

// Rounds to the nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// Rounds half to even and checks the 16-bit range; throws RunStateError when it does not fit.
qint16 toInt16(double value);

} // namespace brelunda
