#pragma once

#include <QString>

namespace brelunda {

// Upper case with the Turkish mapping (i -> İ, ı -> I); everything else as QString::toUpper.
// One owner for the rule, so storing, matching and the sheet's character search agree.
QString turkishUpper(const QString& text);

// Equality ignoring letter case under the Turkish mapping ("istanbul" == "İSTANBUL").
bool equalsIgnoringCase(const QString& a, const QString& b);

} // namespace brelunda
