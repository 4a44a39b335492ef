/*
 * Creates, drops and rebuilds the AnaKod table from one column list. CreateAnaKodTable passes over
 * failures, while the drop and the rebuild let a DbError reach the caller.
 */
#include "AnaKodTable.h"

#include "Attempt.h"
#include "TableLayouts.h"
#include "TurkishText.h"

namespace brelunda {
namespace {

// The AnaKod columns as the table is made: a column that cannot be made is left out.
std::vector<ColumnDef> definition() {
    std::vector<ColumnDef> made;
    for (const ColumnDef& column : anaKodLayout()) {
        // Each column has its own attempt, so a clash loses that column alone. The earlier one
        // stays: after "Ad", a column "AD" is left out.
        attempt([&] {
            for (const ColumnDef& earlier : made)
                if (equalsIgnoringCase(earlier.name, column.name))
                    throw DbError(DbErrorCode::AlreadyExists,
                                  QStringLiteral("column %1 twice").arg(column.name));
            made.push_back(column);
        });
    }
    return made;
}

} // namespace

void CreateAnaKodTable(Database& db, const QString& tableName) {
    const std::vector<ColumnDef> columns = definition();
    attempt([&] { db.createTable(tableName, columns); });
}

void DropAnaKodTable(Database& db) {
    db.deleteTable(AnaKodTable);
}

std::unique_ptr<Recordset> RebuildAnaKodTable(Database& db) {
    // Asked first because dropping a missing table throws.
    if (db.hasTable(AnaKodTable))
        DropAnaKodTable(db);
    db.createTable(AnaKodTable, definition());
    return db.openTable(AnaKodTable);
}

} // namespace brelunda
