#pragma once

#include "SheetCells.h"
#include "WorkbookCell.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace brelunda {

// The first worksheet of an .xls workbook (BIFF5 or BIFF8), read-only, as one table: row 1 gives
// the column names (an empty header cell is named "F" and the column number), the rows after it
// are the records, up to the sheet's last row. The whole sheet is read at open, in one parse, so
// a workbook either opens whole or not at all; it then holds its cells in memory (16 bytes a cell,
// 2 bytes a character of text). Only regular files are read (a symlink to one too). Throws
// DbError: FileMissing, OpenFailed, NotAWorkbook (also for a FIFO, device or folder), Damaged,
// PasswordProtected, TableMissing (no worksheet), EngineFailed (larger than 512 MiB).
class Workbook {
public:
    static std::unique_ptr<Workbook> open(const QString& path);
    static std::unique_ptr<Workbook> fromBytes(QByteArray bytes);
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int biffVersion() const { return m_biff; }
    int columnCount() const { return m_cells.columnCount(); }
    const QStringList& columnNames() const { return m_names; }
    QString columnName(int column) const; // FieldMissing
    // Position of the first column of that name (letter case ignored), -1 when there is none.
    int columnPosition(const QString& name) const;
    // The column's type as a whole: a text column holds text in at least one record.
    bool isTextColumn(int column) const; // FieldMissing
    int recordCount() const { return qMax(0, m_cells.rowCount() - 1); }
    // Record 0 is the sheet's second row. NoCurrentRow / FieldMissing outside the table.
    WorkbookCell cell(int record, int column) const;
    // cell(record, column) written into `into`, whose text keeps its memory when nothing else
    // shares it, so a loop that reads row after row into the same cells allocates only for a text
    // longer than that cell's texts so far.
    void readCell(int record, int column, WorkbookCell& into) const;
    bool recordIsEmpty(int record) const; // every cell of the row, in all columns, is empty

private:
    Workbook() = default;
    void checkCell(int record, int column) const; // NoCurrentRow / FieldMissing
    void readSheetCell(int row, int column, WorkbookCell& into) const;

    int m_biff = 8;
    bool m_dates1904 = false;
    SheetCells m_cells;
    QStringList m_names;
    std::vector<bool> m_textColumn;
};

} // namespace brelunda
