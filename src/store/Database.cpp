/*
 * Opens, creates and restructures an SQLite file through one connection. open() and create() check
 * the path and then share connect(), which installs the busy handler and the Turkish collation
 * before its first statement. Table, column and index names are matched without regard to case,
 * and most methods go on with the stored spelling. Structural changes run their checks first, then
 * the SQL, then noteChange(). changeStamp() gathers the signs of change, so that a reader can
 * compare two stamps and see whether its data may be out of date.
 */
#include "Database.h"

#include "LockWait.h"
#include "Statement.h"
#include "TurkishText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace brelunda {
namespace {

// Sizeless text columns (made by other tools) take the largest size a text column can have here.
constexpr int UnsizedTextSize = 255;
const char* const TurkishCollation = "TURKISH_NOCASE";

// Qt's folding does not depend on the locale, so "I" equals "i" here, unlike in the Turkish
// collation for data.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// SQLite passes byte lengths and does not promise a closing NUL, so the lengths must go along.
// Indexes built with a collation rely on its order, so changing the order would make such indexes
// already stored in files wrong.
int compareTurkish(void*, int lengthA, const void* a, int lengthB, const void* b) {
    const QString upperA = turkishUpper(storedText(static_cast<const char*>(a), lengthA));
    const QString upperB = turkishUpper(storedText(static_cast<const char*>(b), lengthB));
    const int order = upperA.compare(upperB);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// "TEXT(50)" gives 50. "TEXT", "TEXT(0)", "DECIMAL(10,2)" and a number too large for an int give
// UnsizedTextSize.
int declaredSize(const QString& declaredType) {
    static const QRegularExpression sized(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const QRegularExpressionMatch match = sized.match(declaredType);
    if (!match.hasMatch())
        return UnsizedTextSize;
    bool ok = false;
    const int size = match.captured(1).toInt(&ok);
    return ok && size > 0 ? size : UnsizedTextSize;
}

// SQLite stops reading SQL text at a NUL, so a name holding one would cut the statement short.
void checkName(const QString& name, const char* what) {
    if (name.isEmpty() || name.contains(QChar(0)))
        throw DbError(DbErrorCode::TypeError,
                      QStringLiteral("Invalid %1 name \"%2\"").arg(QLatin1String(what), name));
}

void checkColumn(const ColumnDef& column) {
    checkName(column.name, "column");
    if (column.size < 1)
        throw DbError(DbErrorCode::TypeError,
                      QStringLiteral("Column \"%1\" needs a size of at least 1").arg(column.name));
}

// SQLite accepts the size but does not enforce it; it is kept in the declared type for
// declaredSize() to read back.
QString columnSql(const ColumnDef& column) {
    return quoteIdentifier(column.name) + QStringLiteral(" TEXT(%1)").arg(column.size);
}

} // namespace

Database::Database(sqlite3* db, const QString& path)
    : m_db(db), m_path(path), m_lockWait(std::make_unique<LockWait>(path)) {}

Database::~Database() {
    // This statement is prepared on m_db, and sqlite3_close_v2 puts off the real closing while a
    // statement is left, so it has to go first.
    m_dataVersion.reset();
    forgetConnection(m_db);
    sqlite3_close_v2(m_db);
}

std::shared_ptr<Database> Database::connect(const QString& path, int flags) {
    sqlite3* db = nullptr;
    // One thread at a time uses a connection (this class keeps unguarded state of its own), so
    // SQLite need not lock the connection around every call.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle is owned from here on, so every failure below closes it.
    std::shared_ptr<Database> database(new Database(db, path));
    database->m_self = database;
    if (rc != SQLITE_OK)
        throw DbError(
            DbErrorCode::OpenFailed,
            QStringLiteral("Cannot open \"%1\": %2").arg(path, QString::fromUtf8(sqlite3_errstr(rc))));
    // Result codes may now carry detail in their upper bits; the primary code is the low byte.
    sqlite3_extended_result_codes(db, 1);
    // SQLite keeps this raw pointer. The Database owns the LockWait, and its members are freed
    // only after the destructor body has run. Set before the probe, so a lock met there already
    // goes through the handler.
    sqlite3_busy_handler(db, &LockWait::onBusy, database->m_lockWait.get());
    // A collation belongs to the connection, not to the file, so each new connection registers it
    // again.
    sqlite3_create_collation_v2(db, TurkishCollation, SQLITE_UTF8, nullptr, compareTurkish, nullptr);
    try {
        // Opening succeeds on any file; only reading the schema shows whether it is a database.
        Statement probe(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        probe.step();
        database->m_dataVersion =
            std::make_unique<Statement>(db, QStringLiteral("PRAGMA data_version"), true);
    } catch (const DbError& error) {
        // A locked file may well be a database: it is busy, not refused.
        if (error.code() == DbErrorCode::Busy)
            throw;
        throw DbError(
            DbErrorCode::OpenFailed,
            QStringLiteral("\"%1\" is not a database: %2").arg(path, QString::fromUtf8(error.what())));
    }
    return database;
}

std::shared_ptr<Database> Database::open(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw DbError(DbErrorCode::FileMissing, QStringLiteral("No database file \"%1\"").arg(path));
    // A folder passes the exists() test and is turned away here.
    if (!info.isFile())
        throw DbError(DbErrorCode::OpenFailed, QStringLiteral("\"%1\" is not a file").arg(path));
    // SQLite would take an empty file for an empty database and write the first change into it.
    if (info.size() == 0)
        throw DbError(DbErrorCode::OpenFailed, QStringLiteral("\"%1\" is empty: not a database").arg(path));
    // Without SQLITE_OPEN_CREATE a file that vanishes meanwhile fails instead of being made anew.
    return connect(path, SQLITE_OPEN_READWRITE);
}

std::shared_ptr<Database> Database::create(const QString& path) {
    // SQLITE_OPEN_CREATE opens an existing file as it is, so without this check create() would
    // return an old database with its tables.
    if (QFileInfo::exists(path))
        throw DbError(DbErrorCode::AlreadyExists, QStringLiteral("\"%1\" exists already").arg(path));
    std::shared_ptr<Database> database = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite writes nothing until the first change; the file is to exist as a database now.
    execute(database->m_db, QStringLiteral("PRAGMA user_version = 0"));
    return database;
}

// Row changes made through this connection show in sqlite3_total_changes64, which leaves out
// schema changes; the methods here report those through noteChange(). The file version tells of
// commits by other connections.
Database::ChangeStamp Database::changeStamp(bool fresh) const {
    if (fresh) {
        try {
            StatementReset reset(*m_dataVersion);
            m_dataVersion->step();
        } catch (const DbError&) {
            // The stamp below then holds what was seen last; the next read tries again.
        }
    }
    unsigned int fileVersion = 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &fileVersion);
    return {m_changes, sqlite3_total_changes64(m_db), fileVersion};
}

QStringList Database::tableNames() const {
    // An underscore is a wildcard in LIKE; escaped, it hides only SQLite's own "sqlite_" names and
    // leaves a table called "sqlites" in the list.
    Statement list(m_db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (list.step())
        names << list.text(0);
    return names;
}

bool Database::hasTable(const QString& table) const {
    const QStringList names = tableNames();
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return sameName(n, table); });
}

// Gives the spelling stored in the file. Index names are built from it, and findSqlIndex()
// compares them with a case-sensitive "=".
QString Database::tableName(const QString& table) const {
    for (const QString& name : tableNames()) {
        if (sameName(name, table))
            return name;
    }
    throw DbError(DbErrorCode::TableMissing, QStringLiteral("No table \"%1\"").arg(table));
}

std::vector<ColumnDef> Database::columns(const QString& table) const {
    Statement info(m_db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"));
    info.bind(1, tableName(table));
    std::vector<ColumnDef> out;
    while (info.step())
        out.push_back({info.text(0), declaredSize(info.text(1))});
    return out;
}

void Database::createTable(const QString& table, const std::vector<ColumnDef>& columns) {
    checkName(table, "table");
    if (columns.empty())
        throw DbError(DbErrorCode::TypeError, QStringLiteral("Table \"%1\" needs a column").arg(table));
    QStringList definitions;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        checkColumn(*it);
        // Each column is compared with those before it, so "Ad", "Soyad", "AD" fails at the third.
        if (std::any_of(columns.begin(), it, [&](const ColumnDef& c) { return sameName(c.name, it->name); }))
            throw DbError(DbErrorCode::AlreadyExists,
                          QStringLiteral("Column \"%1\" given twice for \"%2\"").arg(it->name, table));
        definitions << columnSql(*it);
    }
    if (hasTable(table))
        throw DbError(DbErrorCode::AlreadyExists, QStringLiteral("Table \"%1\" exists already").arg(table));
    execute(m_db,
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), definitions.join(u", ")));
    noteChange();
}

void Database::appendColumn(const QString& table, const ColumnDef& column) {
    const QString real = tableName(table);
    checkColumn(column);
    for (const ColumnDef& existing : columns(real)) {
        if (sameName(existing.name, column.name))
            throw DbError(DbErrorCode::AlreadyExists,
                          QStringLiteral("Table \"%1\" has a column \"%2\" already").arg(real, column.name));
    }
    // Rows already in the table read as NULL in the new column.
    execute(m_db,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdentifier(real), columnSql(column)));
    noteChange();
}

void Database::deleteTable(const QString& table) {
    // SQLite drops the table's indexes along with it.
    execute(m_db, QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(tableName(table))));
    noteChange();
}

// The length prefix keeps the name unique even when table names contain the separator.
QString Database::sqlIndexName(const QString& table, const QString& indexName) const {
    // SQLite index names are unique across the whole database, so the table becomes part of the
    // name and two tables can both have a "Sec_Kod": for "Sabit" it is "5:Sabit:Sec_Kod".
    return QString::number(table.size()) + QLatin1Char(':') + table + QLatin1Char(':') + indexName;
}

void Database::createIndex(const QString& table, const QString& indexName, const QString& column) {
    const QString real = tableName(table);
    checkName(indexName, "index");
    // Stays empty when no column matches; checkName() refuses empty names for columns made here,
    // so empty can stand for not found.
    QString realColumn;
    for (const ColumnDef& existing : columns(real)) {
        if (sameName(existing.name, column))
            realColumn = existing.name;
    }
    if (realColumn.isEmpty())
        throw DbError(DbErrorCode::FieldMissing,
                      QStringLiteral("Table \"%1\" has no column \"%2\"").arg(real, column));
    for (const QString& existing : indexNames(real)) {
        if (sameName(existing, indexName))
            throw DbError(DbErrorCode::AlreadyExists,
                          QStringLiteral("Table \"%1\" has an index \"%2\" already").arg(real, indexName));
    }
    execute(m_db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                      .arg(quoteIdentifier(sqlIndexName(real, indexName)), quoteIdentifier(real),
                           quoteIdentifier(realColumn)));
    noteChange();
}

QStringList Database::indexNames(const QString& table) const {
    const QString real = tableName(table);
    Statement list(m_db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                        "AND tbl_name = ?1 COLLATE NOCASE "
                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    list.bind(1, real);
    // With an empty index name this is just the prefix, "5:Sabit:" for "Sabit". Cutting it off
    // gives back the name createIndex() was called with; an index without the prefix is listed
    // under its full name.
    const QString prefix = sqlIndexName(real, QString());
    QStringList names;
    while (list.step()) {
        const QString name = list.text(0);
        names << (name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name);
    }
    return names;
}

QString Database::findSqlIndex(const QString& table, const QString& indexName) const {
    const QString real = tableName(table);
    const QStringList names = indexNames(real);
    for (const QString& name : names) {
        if (!sameName(name, indexName))
            continue;
        // Indexes made by other tools keep their own SQLite name.
        Statement named(m_db,
                        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"));
        // Built from the listed spelling, not the caller's: "sec_kod" on "Sabit" finds "Sec_Kod"
        // and looks for "5:Sabit:Sec_Kod". When no such index exists, the listed name is already
        // the SQLite name.
        const QString mapped = sqlIndexName(real, name);
        named.bind(1, mapped);
        return named.step() ? mapped : name;
    }
    throw DbError(DbErrorCode::IndexMissing,
                  QStringLiteral("Table \"%1\" has no index \"%2\"").arg(real, indexName));
}

QString Database::indexColumn(const QString& table, const QString& indexName) const {
    Statement info(m_db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
    info.bind(1, findSqlIndex(table, indexName));
    // Only the first key column counts. SQLite gives a NULL name for a key that is an expression,
    // which is treated like an index without a column.
    if (!info.step() || info.text(0).isNull())
        throw DbError(DbErrorCode::IndexMissing,
                      QStringLiteral("Index \"%1\" of \"%2\" has no column").arg(indexName, table));
    return info.text(0);
}

void Database::beginTransaction() {
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and not
    // halfway through the changes. SQLite refuses a second BEGIN while a transaction is open.
    execute(m_db, QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit() {
    // When this fails because the file is busy, the transaction stays open and can be committed
    // again or rolled back.
    execute(m_db, QStringLiteral("COMMIT"));
}

bool Database::inTransaction() const {
    // Autocommit is off exactly while a transaction is open.
    return !sqlite3_get_autocommit(m_db);
}

void Database::rollback() {
    // SQLite ends the transaction by itself after some errors, and a ROLLBACK without one is an
    // error. The result is ignored, so a failing ROLLBACK is not reported.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Undone rows do not lower SQLite's change count, so data read inside the transaction needs
    // this call to be seen as outdated. It also runs when SQLite has rolled back already.
    noteChange();
}

} // namespace brelunda
