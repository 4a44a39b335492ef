#pragma once

#include <QString>
#include <stdexcept>

namespace brelunda {

// Every failure of the table layer and of the workbook layer is one of these. Handlers that skip
// what fails catch exactly this type (see attempt()); anything else is a bug and propagates.
enum class DbErrorCode {
    FileMissing,       // the database or workbook file does not exist (nothing is ever created)
    OpenFailed,        // the file exists but cannot be opened as a database / workbook
    TableMissing,      // no table of that name
    FieldMissing,      // no column of that name or position
    IndexMissing,      // no index of that name on the table
    AlreadyExists,     // create/append of a table, column or index whose name is taken
    NoCurrentRow,      // read/write/edit with the recordset at EOF or BOF
    WriteRefused,      // value longer than the column's size, read-only file, or not in edit mode
    Busy,              // another program holds the database locked
    DiskFull,          // the file system has no room for the write
    NotUpdatable,      // snapshot or query recordsets cannot be written
    TypeError,         // a value of the wrong kind
    NotAWorkbook,      // the file is not an .xls workbook
    Damaged,           // workbook or database content is corrupt or truncated
    PasswordProtected, // encrypted workbook
    EngineFailed,      // any other failure reported by SQLite or the workbook reader
};

// Whether the failure lies in the file rather than in what was asked of it: another program keeps
// it locked, the disk is full or its content is damaged.
bool isFileFault(DbErrorCode code);

// The cause of a failure in the operator's words, for the messages that tell what did not happen
// ("... kaydedilemedi: <cause>"): one short Turkish phrase per code.
QString causeText(DbErrorCode code);

class DbError : public std::runtime_error {
public:
    DbError(DbErrorCode code, const QString& what) : std::runtime_error(what.toStdString()), m_code(code) {}
    DbErrorCode code() const { return m_code; }

private:
    DbErrorCode m_code;
};

} // namespace brelunda
