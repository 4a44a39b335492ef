#pragma once

#include <QString>

namespace brelunda {

// The Sec_Kod of the first row of `table` (in stored order) whose Sec_Ad equals `name`, letter
// case ignored (Turkish letters included), or "" when none matches or the code is empty. Opens its
// own connection to "brelunda.mdb" in the current folder and closes it before returning.
// Throws DbError when the file or table is missing.
QString LookupFormTypeCode(const QString& table, const QString& name);

} // namespace brelunda
