#pragma once

#include <optional>

namespace brelunda {

// A calendar day and a time of day, as a workbook shows a date or time serial number.
struct SerialDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The day and time of a serial number: whole days counted from 1 January 1904 (`dates1904`) or
// from the sheets' 1900 calendar, in which day 0 is 0 January 1900 and day 60 the 29 February 1900
// that never was, and every day from 1 March 1900 on is its true date; the day's fraction is
// rounded to the second, 24:00:00 carrying into the next day. nullopt for a negative number, one
// that is no number, or one after 31 December 9999 once rounded.
std::optional<SerialDate> serialDate(double serial, bool dates1904);

} // namespace brelunda
