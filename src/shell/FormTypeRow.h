#pragma once

#include <QString>

namespace brelunda {

class Recordset;

// Moves a per-form-type table (Sabit, Sabit2, Sabit3) to the row of form type `code` through its
// "Sec_Kod" index. False when the table is empty or holds no such row; throws DbError when the
// table cannot be searched.
bool seekFormTypeRow(Recordset& table, const QString& code);

// The same, with a failure of the search counted as no row.
bool findFormTypeRow(Recordset& table, const QString& code);

} // namespace brelunda
