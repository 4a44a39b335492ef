#pragma once

#include <QStringView>

namespace brelunda {

// What a cell's number format makes of its number.
enum class FormatKind { Number, Date, DateTime, Time };

// The built-in formats by index: 14-17 dates, 22 a date with time, 18-21 and 45-47 times; any
// other index is a number format.
FormatKind builtinFormatKind(int index);

// A custom number format code: a date when it holds day, month or year parts, a time when it holds
// hour, minute or second parts (or AM/PM), both when it holds both. Only the code's own parts
// count: text in quotes, escaped or padding characters, "General" and bracketed colours,
// conditions and locales do not; [h], [m] and [s] are elapsed times. An "m" is minutes right
// after an hour or right before a second, a month otherwise.
FormatKind formatKind(QStringView code);

} // namespace brelunda
