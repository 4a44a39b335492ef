#pragma once

#include "Database.h"
#include "RunState.h"
#include "Workbook.h"

#include <array>
#include <functional>

namespace brelunda {

inline constexpr int MappingRowCount = 31; // sheet columns 0..30
inline constexpr int RightAlignRows = 20;  // rows 0..19 carry a right-align box

// One mapping row of the Step 2 window: the AnaKod column that receives sheet column k ("" = not
// imported) and, for k < 20, whether its text is right-aligned to the field's coding window.
struct MappingRow {
    QString target;
    bool rightAlign = false;
};

// Everything the operator chose on the Step 2 window that the import follows.
struct ImportChoices {
    std::array<MappingRow, MappingRowCount> mapping;
    QString photoColumn;   // sheet column name of the photo key
    QString photoTarget;   // AnaKod column that receives it
    QString barcodeColumn; // sheet column name of the barcode data
    QString barcodeTarget; // AnaKod column that receives the barcode text
};

// The text a cell is stored as: " " for an empty cell; a text exactly as stored in a text column;
// numbers with a point and no grouping, whole numbers of up to 15 digits written out; a date as
// "27.12.2026", a time as "10:30:00", both together when a date has a time of day.
QString cellText(const WorkbookCell& cell, bool textColumn);
// The value in the engine's own text form, as the photo key and the barcode data take it: the
// cell text without blank for empty cells or trimming.
QString valueText(const WorkbookCell& cell);
// "1" for exactly "A", "1", "E" or "x"; " " for anything else.
QString coverFlag(const QString& text);
// `text` right-aligned to the window of the last coding row that places field `kind`: filled in
// front with "0" when that window's character set holds "0", else with blanks, up to the window's
// length. Unchanged without such a row, for an empty cell, or when it is long enough.
QString rightAligned(const QString& text, bool emptyCell, int kind, const RunState& state);

// What one import did: the rows stored, and the rows the store refused and that were skipped.
struct ImportCount {
    int stored = 0;
    int refused = 0;
};

// The student-list import: one AnaKod row per sheet record, up to the first record whose cells
// are all empty. Writes that AnaKod refuses (too long, no such column) are skipped, and so is a
// row the store refuses as a whole. Any other failure of the store, or a refusal after which the
// store left the transaction, throws DbError, so the caller's transaction can undo the import.
class StudentImport {
public:
    StudentImport(ImportChoices choices, const RunState& state);
    ImportCount run(const Workbook& sheet, Recordset& students) const;

    // Runs `steps` in one transaction: committed when they return, rolled back (and the error
    // passed on) when they or the commit throw, so the run can rebuild AnaKod and import it as
    // one change that is kept whole or not at all.
    static void inOneTransaction(Database& db, const std::function<void()>& steps);

private:
    ImportChoices m_choices;
    const RunState& m_state;
};

} // namespace brelunda
