#include "FormTypeRow.h"

#include "Attempt.h"
#include "Database.h"
#include "TableLayouts.h"

namespace brelunda {

bool seekFormTypeRow(Recordset& table, const QString& code) {
    // Moving to the first row brings a long-held table recordset up to date with rows that other
    // windows stored since it was opened.
    table.moveFirst();
    if (table.recordCount() <= 0)
        return false;
    table.setIndex(SecKodIndex);
    table.seek(code);
    return !table.noMatch();
}

bool findFormTypeRow(Recordset& table, const QString& code) {
    bool found = false;
    attempt([&] { found = seekFormTypeRow(table, code); });
    return found;
}

} // namespace brelunda
