/*
 * Turns a serial number into calendar fields: the range is checked, the fraction becomes whole
 * seconds, and the day count is added to the Julian day on which the calendar starts.
 */
#include "SerialDate.h"

#include <QDate>
#include <cmath>

namespace brelunda {

namespace {

constexpr qint64 SecondsPerDay = 86400;
constexpr double LastDay = 2958465; // 9999-12-31 in the 1900 calendar, the latest of both

} // namespace

std::optional<SerialDate> serialDate(double serial, bool dates1904) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(serial >= 0 && serial < LastDay + 1))
        return std::nullopt;
    const double whole = std::floor(serial);
    qint64 days = qint64(whole);
    qint64 seconds = std::llround((serial - whole) * SecondsPerDay);
    // 1.999999 leaves 86399.91 seconds, which round to 86400: day 2 at 00:00:00.
    if (seconds == SecondsPerDay) {
        ++days;
        seconds = 0;
    }
    SerialDate out;
    out.hour = int(seconds / 3600);
    out.minute = int(seconds / 60 % 60);
    out.second = int(seconds % 60);
    // QDate has no such days, so their fields are set by hand.
    if (!dates1904 && days < 61 && (days == 0 || days == 60)) {
        out.year = 1900;
        out.month = days == 0 ? 1 : 2;
        out.day = days == 0 ? 0 : 29;
        return out;
    }
    static const qint64 day0of1904 = QDate(1904, 1, 1).toJulianDay();
    // Before 1 March 1900 the 1900 calendar counts from 31 December 1899; after its false leap day
    // from 30 December 1899.
    static const qint64 day0of1900 = QDate(1899, 12, 31).toJulianDay();
    const qint64 julian = dates1904 ? day0of1904 + days : day0of1900 + days - (days > 60 ? 1 : 0);
    QDate::fromJulianDay(julian).getDate(&out.year, &out.month, &out.day);
    // Reached when the last day rounds up, and by 1904 serials, whose range ends 1462 days
    // earlier.
    if (out.year > 9999)
        return std::nullopt;
    return out;
}

} // namespace brelunda
