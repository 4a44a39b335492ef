#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace brelunda {

// One cell as the workbook stores it. Dates and times come as FreeXL writes them:
// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss", "hh:mm:ss". A truth value is an Integer 1 or 0.
struct WorkbookCell {
    enum class Type { Empty, Integer, Double, Text, Date, DateTime, Time };
    Type type = Type::Empty;
    double number = 0; // Integer, Double
    QString text;      // Text, Date, DateTime, Time (UTF-8 decoded, exactly as stored)
    bool isEmpty() const { return type == Type::Empty; }
};

// The first worksheet of an .xls workbook (BIFF5 or BIFF8), read-only, as one table: row 1 gives
// the column names (an empty header cell is named "F" and the column number), the rows after it
// are the records, up to the sheet's last row. The whole sheet is read at open, so a workbook
// either opens whole or not at all. Only regular files are read (a symlink to one too). Throws
// DbError: FileMissing, OpenFailed, NotAWorkbook (also for a FIFO, device or folder), Damaged,
// PasswordProtected, TableMissing (no worksheet), EngineFailed (too large for FreeXL).
class Workbook {
public:
    static std::unique_ptr<Workbook> open(const QString& path);
    static std::unique_ptr<Workbook> fromBytes(QByteArray bytes);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int biffVersion() const { return m_biff; }
    int columnCount() const { return m_columns; }
    const QStringList& columnNames() const { return m_names; }
    QString columnName(int column) const; // FieldMissing
    // Position of the first column of that name (letter case ignored), -1 when there is none.
    int columnPosition(const QString& name) const;
    // The column's type as a whole: a text column holds text in at least one record.
    bool isTextColumn(int column) const; // FieldMissing
    int recordCount() const { return m_rows > 0 ? int(m_rows) - 1 : 0; }
    // Record 0 is the sheet's second row. NoCurrentRow / FieldMissing outside the table.
    WorkbookCell cell(int record, int column) const;
    bool recordIsEmpty(int record) const; // every cell of the row, in all columns, is empty

private:
    Workbook() = default;
    WorkbookCell sheetCell(unsigned row, int column) const;
    WorkbookCell::Type typeAt(unsigned row, int column) const; // without decoding any text

    const void* m_handle = nullptr;
    int m_biff = 8;
    unsigned m_rows = 0;
    int m_columns = 0;
    QStringList m_names;
    std::vector<bool> m_textColumn;
    QChar m_standInMark;
    QHash<QString, QString> m_standIns;
    QSet<QByteArray> m_emptyStandIns; // UTF-8 stand-ins of empty texts
};

} // namespace brelunda
