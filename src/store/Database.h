#pragma once

#include "DbError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace brelunda {

class LockWait;
class Recordset;
class Statement;

// A stored value: text, or no value at all (Null). Every column is text.
using DbValue = std::optional<QString>;

// One text column of a declared size (maximum number of characters).
struct ColumnDef {
    QString name;
    int size = 50;
};

// Field type code that marks a text column (the only kind this program stores).
inline constexpr int TextFieldType = 10;

// One connection to a database file (SQLite). Owns the sqlite3 handle. Table, column and index
// names compare without letter case. Index names belong to their table (the program names an
// index "Sec_Kod" in several tables); the layer maps them to unique SQLite names.
// Every failure throws DbError. A file another program keeps locked fails fast as Busy (see
// LockWait); once the connection has met a damaged file it writes nothing more (Damaged).
// A connection and its recordsets are used by one thread at a time.
class Database {
public:
    // Opens an existing file; never creates one, and an empty file is no database. Throws
    // FileMissing / OpenFailed, or Busy when another program keeps the file locked.
    static std::shared_ptr<Database> open(const QString& path);
    // Creates a new empty database file; only the delivered-database tool and tests use it.
    // Throws AlreadyExists when the file is there.
    static std::shared_ptr<Database> create(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const { return m_path; }

    // Table definitions.
    QStringList tableNames() const;
    bool hasTable(const QString& table) const;
    // The table's real name as stored (names compare without case). Throws TableMissing.
    QString tableName(const QString& table) const;
    // In column order, sizes read from the declared TEXT(n) (a column declared without a size,
    // made by another tool, counts as 255). TableMissing.
    std::vector<ColumnDef> columns(const QString& table) const;
    void createTable(const QString& table, const std::vector<ColumnDef>& columns); // AlreadyExists
    void appendColumn(const QString& table, const ColumnDef& column); // TableMissing, AlreadyExists
    void deleteTable(const QString& table);                           // TableMissing
    // A non-unique ascending index on one column. TableMissing, FieldMissing, AlreadyExists.
    void createIndex(const QString& table, const QString& indexName, const QString& column);
    QStringList indexNames(const QString& table) const;                        // program names, as created
    QString indexColumn(const QString& table, const QString& indexName) const; // IndexMissing

    // Recordsets. Table-type: live rows in stored order, positioned on the first row, writable.
    std::unique_ptr<Recordset> openTable(const QString& table);
    // Read-only copy of the table taken now; later writes do not show in it.
    std::unique_ptr<Recordset> openSnapshot(const QString& table);
    // Read-only rows of `table` whose `column` equals `value` (value compared as a bound
    // parameter, letter case ignored with Turkish letters). `column` must be one of the table's
    // own columns, else FieldMissing. Rows in stored order.
    std::unique_ptr<Recordset> openFiltered(const QString& table, const QString& column,
                                            const QString& value);

    // Transactions (the import runs in one; nothing else uses them).
    void beginTransaction();
    void commit();
    void rollback(); // never throws
    // False also after SQLite ended a transaction by itself on a failure (full disk, I/O error).
    bool inTransaction() const;

    sqlite3* handle() const { return m_db; }

private:
    friend class Recordset;
    friend class LiveRecordset;
    friend class SnapshotRecordset;

    // Tells a recordset whether the file may have changed since it last looked: the layer's own
    // schema changes and rollbacks, rows changed through this connection, and commits by other
    // connections as of this connection's last read (`fresh` reads first to see the latest).
    struct ChangeStamp {
        unsigned long long layer = 0;
        long long rows = 0;
        long long file = 0;
        bool operator==(const ChangeStamp&) const = default;
    };

    Database(sqlite3* db, const QString& path);
    static std::shared_ptr<Database> connect(const QString& path, int flags);
    ChangeStamp changeStamp(bool fresh) const;
    void noteChange() { ++m_changes; }
    QString sqlIndexName(const QString& table, const QString& indexName) const;
    QString findSqlIndex(const QString& table, const QString& indexName) const; // IndexMissing

    sqlite3* m_db = nullptr;
    QString m_path;
    std::unique_ptr<LockWait> m_lockWait;
    std::weak_ptr<Database> m_self; // recordsets keep their database alive through it
    unsigned long long m_changes = 0;
    std::unique_ptr<Statement> m_dataVersion;
};

// Rows of one table. Fields by 0-based position (table column order) or by name (no case).
// Values are text or Null. Writes: addNew() or edit(), setValue(...), update(). A value longer
// than its column's size throws WriteRefused and leaves the pending row's column unchanged.
// Keeps its Database alive.
class Recordset {
public:
    virtual ~Recordset() = default;

    QString tableName() const { return m_table; }
    Database& database() const { return *m_db; }
    int fieldCount() const { return static_cast<int>(m_columns.size()); }
    QString fieldName(int position) const;        // FieldMissing
    int fieldSize(int position) const;            // FieldMissing
    int fieldType(int position) const;            // TextFieldType; FieldMissing
    int fieldPosition(const QString& name) const; // FieldMissing
    const std::vector<ColumnDef>& columns() const { return m_columns; }

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool eof() const { return m_pos >= recordCount(); }
    bool bof() const { return m_pos < 0; }
    void moveFirst();
    void moveNext();
    // Moves to the 0-based row `index` of the current order (random access for the report).
    void moveTo(int index);
    int position() const { return m_pos; }

    // Current row's value. NoCurrentRow at EOF/BOF; FieldMissing for a bad field.
    DbValue value(int position) const;
    DbValue value(const QString& name) const;
    // Whole current row, in column order.
    std::vector<DbValue> row() const;

    // Index seek on equality (table-type only). setIndex orders the rows by the index's column
    // (then stored order); seek moves to the first equal row or sets noMatch() and moves to EOF.
    void setIndex(const QString& indexName); // IndexMissing
    void seek(const QString& key);
    // First row, from the first in the current order, whose column equals value (letter case
    // ignored, Turkish letters included); sets noMatch() and moves to EOF otherwise.
    void findFirst(const QString& column, const QString& value);
    bool noMatch() const { return m_noMatch; }

    void addNew();                              // NotUpdatable
    void edit();                                // NotUpdatable, NoCurrentRow
    void setValue(int position, DbValue value); // WriteRefused, FieldMissing
    void setValue(const QString& name, DbValue value);
    void update(); // stores the pending row; WriteRefused when the store refuses
    void cancelUpdate();
    bool editing() const { return m_mode != Mode::None; }

protected:
    enum class Mode { None, Adding, Editing };
    Recordset(std::shared_ptr<Database> db, QString table, std::vector<ColumnDef> columns, bool updatable);
    // Stored value of row `rowIndex` (of m_rows) at column `position`, both already checked.
    virtual DbValue fetch(int rowIndex, int position) const = 0;
    // Brings m_rows up to date with the stored table (live table recordsets only); called where
    // a walk starts over, so a walk in progress keeps its rows.
    virtual void refreshRows() {}
    // Orders m_rows by `column` for seek(); only table recordsets have indexes.
    virtual void orderRows(const QString& column);
    // Row index of the first row in index order whose key equals `key`, or -1; brings m_rows up
    // to date first.
    virtual int seekRow(const QString& key);
    // Row index of the first row in the current order whose column equals `value`, or -1.
    virtual int findRow(int position, const QString& value) const;
    virtual void positionChanged() const {}
    // Stores the pending row; table recordsets only.
    virtual void insertPending();
    virtual void updatePending();

    int checkedPosition(int position) const; // FieldMissing
    void requireCurrentRow() const;          // NoCurrentRow
    void requireUpdatable() const;           // NotUpdatable
    void setPosition(int rowIndex);
    void dropPending();

    std::shared_ptr<Database> m_db;
    QString m_table;
    std::vector<ColumnDef> m_columns;
    QHash<QString, int> m_positionByName; // case-folded name -> position
    std::vector<long long> m_rows;        // rowids in the current order
    int m_pos = 0;
    bool m_noMatch = false;
    bool m_updatable = false;
    Mode m_mode = Mode::None;
    std::vector<DbValue> m_pending;
    std::vector<bool> m_dirty;
    long long m_editRow = 0;
    QString m_indexColumn;

    friend class Database;
};

} // namespace brelunda
