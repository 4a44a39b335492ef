#pragma once

#include "Database.h"

#include <memory>

namespace brelunda {

// The student table AnaKod: 45 text columns in report order (TableLayouts' anaKodLayout()), no
// key, no index, rebuilt empty at every run.

// Creates table `tableName` with the AnaKod columns. Each step is skipped when it fails: a column
// that cannot be made is left out, and when the table exists already it stays as it is, columns
// and rows. Never throws a DbError.
void CreateAnaKodTable(Database& db, const QString& tableName);

// Deletes the table "AnaKod". Throws DbError (TableMissing, or whatever the store refuses).
void DropAnaKodTable(Database& db);

// The run's rebuild: drop AnaKod when it is there, create it, and return a table recordset on
// it. Throws DbError when a step fails (a refused drop would leave the old rows for the import to
// append to), so the caller's transaction takes the whole rebuild back.
std::unique_ptr<Recordset> RebuildAnaKodTable(Database& db);

} // namespace brelunda
