/*
 * Finds a form type's code by searching a snapshot of the table for its name; a row without a code
 * gives the same empty string as no match.
 */
#include "LookupFormTypeCode.h"

#include "Database.h"
#include "TableLayouts.h"

namespace brelunda {

QString LookupFormTypeCode(const QString& table, const QString& name) {
    std::shared_ptr<Database> db = Database::open(DatabaseFileName);
    std::unique_ptr<Recordset> snapshot = db->openSnapshot(table);
    if (snapshot->recordCount() <= 0)
        return QString();
    snapshot->moveFirst();
    snapshot->findFirst(QStringLiteral("Sec_Ad"), name);
    if (snapshot->noMatch())
        return QString();
    return snapshot->value(QStringLiteral("Sec_Kod")).value_or(QString());
}

} // namespace brelunda
