#pragma once

#include "SerialDate.h"

#include <QString>

namespace brelunda {

// One cell as the workbook stores it. A truth value is an Integer 1 or 0; a formula cell is its
// stored result.
struct WorkbookCell {
    enum class Type { Empty, Integer, Double, Text, Date, DateTime, Time };
    Type type = Type::Empty;
    double number = 0; // Integer, Double; the serial number of a Date, DateTime or Time
    QString text;      // Text, exactly as stored
    SerialDate date;   // Date, DateTime, Time: the day and time of day it shows
    bool isEmpty() const { return type == Type::Empty; }
};

} // namespace brelunda
