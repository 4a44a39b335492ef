#pragma once

namespace brelunda {

class Database;

// Brings an older database up to the current layout. Every step only adds: a column or table
// that is already there (or a table that is missing for an append) makes that one step fail, and
// the failure is skipped. Each column append is a step of its own. Never throws DbError.
namespace SchemaUpgrade {

void UpgradeAnaKodTable(Database& db);
void AddSabitExtraFields(Database& db);
void CreateSabit2Table(Database& db);
void CreateSabit3Table(Database& db);
void AddSabit2FontFields(Database& db);
void AddSabit3BarcodeFields(Database& db);

// All six steps, in the order above.
void run(Database& db);

} // namespace SchemaUpgrade

} // namespace brelunda
