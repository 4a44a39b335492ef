#include "AnaKodTable.h"

#include "Attempt.h"
#include "TableLayouts.h"
#include "TurkishText.h"

namespace brelunda {

void CreateAnaKodTable(Database& db, const QString& tableName) {
    std::vector<ColumnDef> definition;
    for (const ColumnDef& column : anaKodLayout()) {
        attempt([&] {
            for (const ColumnDef& made : definition)
                if (equalsIgnoringCase(made.name, column.name))
                    throw DbError(DbErrorCode::AlreadyExists,
                                  QStringLiteral("column %1 twice").arg(column.name));
            definition.push_back(column);
        });
    }
    attempt([&] { db.createTable(tableName, definition); });
}

void DropAnaKodTable(Database& db) {
    db.deleteTable(AnaKodTable);
}

std::unique_ptr<Recordset> RebuildAnaKodTable(Database& db) {
    std::unique_ptr<Recordset> students;
    const bool opened = attempt([&] { students = db.openTable(AnaKodTable); });
    students.reset();
    if (opened)
        attempt([&] { DropAnaKodTable(db); });
    CreateAnaKodTable(db, AnaKodTable);
    attempt([&] { students = db.openTable(AnaKodTable); });
    return students;
}

} // namespace brelunda
