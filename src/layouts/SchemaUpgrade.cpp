/*
 * Adds the columns and indexed tables that an older database lacks. Each public function pairs one
 * table with its column list and hands them to one of two helpers, which wrap the database calls
 * in attempt(). No result is returned, so a caller cannot tell which additions took effect.
 */
#include "SchemaUpgrade.h"

#include "Attempt.h"
#include "Database.h"
#include "TableLayouts.h"

namespace brelunda::SchemaUpgrade {
namespace {

void appendEach(Database& db, const QString& table, const std::vector<ColumnDef>& columns) {
    for (const ColumnDef& column : columns)
        attempt([&] { db.appendColumn(table, column); });
}

// A table of that name already there makes the creation fail before its index is made, so an
// existing table is never touched.
void createIndexedTable(Database& db, const QString& table, const std::vector<ColumnDef>& columns) {
    attempt([&] {
        db.createTable(table, columns);
        db.createIndex(table, SecKodIndex, QStringLiteral("Sec_Kod"));
    });
}

} // namespace

void UpgradeAnaKodTable(Database& db) {
    appendEach(db, AnaKodTable, anaKodUpgradeColumns());
}

void AddSabitExtraFields(Database& db) {
    appendEach(db, SabitTable, sabitExtraColumns());
}

void CreateSabit2Table(Database& db) {
    createIndexedTable(db, QStringLiteral("sabit2"), sabit2CreateLayout());
}

void CreateSabit3Table(Database& db) {
    createIndexedTable(db, QStringLiteral("sabit3"), sabit3CreateLayout());
}

void AddSabit2FontFields(Database& db) {
    appendEach(db, QStringLiteral("sabit2"), sabit2FontColumns());
}

void AddSabit3BarcodeFields(Database& db) {
    appendEach(db, Sabit3Table, sabit3BarcodeColumns());
}

// The order matters: sabit2 must exist before its font columns are appended, or those appends
// would fail and be skipped on a database that had no such table.
void run(Database& db) {
    UpgradeAnaKodTable(db);
    AddSabitExtraFields(db);
    CreateSabit2Table(db);
    CreateSabit3Table(db);
    AddSabit2FontFields(db);
    AddSabit3BarcodeFields(db);
}

} // namespace brelunda::SchemaUpgrade
