/*
 * Runs SQL through prepared SQLite statements and turns failed prepares and steps into DbError. A
 * Statement is prepared on construction, takes its bindings, is stepped, has its columns read
 * while a row is there, and is reset before the next round. Errors go through sqliteError, which
 * picks the DbErrorCode and, for a damaged file, records the connection in a process-wide set.
 * step() consults that set before a writing statement runs, so damage met by one Statement also
 * stops the others on that connection, until forgetConnection removes it.
 */
#include "Statement.h"

#include <QStringDecoder>
#include <cerrno>
#include <mutex>
#include <sqlite3.h>
#include <unordered_set>
#include <utility>

namespace brelunda {
namespace {

// A write that a disk quota or a file-size limit stops comes back as an I/O error, and only its
// errno tells: SQLite keeps it for the connection, or, when a commit fails, for the file alone.
bool outOfRoom(sqlite3* db) {
    if (db == nullptr)
        return false;
    int error = sqlite3_system_errno(db);
    if (error == 0)
        sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

DbErrorCode codeFor(sqlite3* db, int resultCode, DbErrorCode fallback) {
    // The low byte is the primary result code; extended codes add detail above it.
    // SQLITE_IOERR_WRITE, 778, gives 778 & 0xff = 10, which is SQLITE_IOERR.
    switch (resultCode & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CONSTRAINT:
        return DbErrorCode::WriteRefused;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbErrorCode::Busy;
    case SQLITE_FULL:
        return DbErrorCode::DiskFull;
    case SQLITE_IOERR:
        return outOfRoom(db) ? DbErrorCode::DiskFull : fallback;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbErrorCode::Damaged;
    default:
        return fallback;
    }
}

// Connections that have met a damaged file. Whatever they would write next could land on the
// damaged pages or be built on what was misread there, so they write nothing more.
class DamagedConnections {
public:
    void add(sqlite3* db) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_connections.insert(db);
    }
    void remove(sqlite3* db) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_connections.erase(db);
    }
    bool contains(sqlite3* db) {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_connections.count(db) != 0;
    }

private:
    // One set serves all connections, whichever threads use them, so each access takes the lock.
    std::mutex m_lock;
    std::unordered_set<sqlite3*> m_connections;
};

DamagedConnections& damaged() {
    static DamagedConnections connections;
    return connections;
}

} // namespace

DbError sqliteError(sqlite3* db, int resultCode, DbErrorCode fallback, const QString& context) {
    // Copied before codeFor, which may call SQLite on this connection again: the message belongs
    // to the connection, and a later call can replace it.
    const QString detail =
        db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    const DbErrorCode code = codeFor(db, resultCode, fallback);
    if (code == DbErrorCode::Damaged && db != nullptr)
        damaged().add(db);
    return DbError(code, context + QStringLiteral(": ") + detail);
}

void forgetConnection(sqlite3* db) {
    // The set knows a connection only by its address. A new connection could be given the same
    // address and would have its writes refused if the old entry stayed.
    damaged().remove(db);
}

Statement::Statement(sqlite3* db, const QString& sql, bool persistent) : m_db(db) {
    const QByteArray utf8 = sql.toUtf8();
    // Only the first SQL statement in the text is compiled; the null last argument drops the
    // position where the rest would begin.
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), static_cast<int>(utf8.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for an object whose constructor throws, so cleaning up falls
        // to this branch.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw sqliteError(db, rc, DbErrorCode::EngineFailed,
                          QStringLiteral("Cannot prepare \"%1\"").arg(sql));
    }
    // The count is the highest parameter index, so parameter n has its buffer at n - 1. Gaps in
    // explicit numbering such as ?5 still get a buffer each.
    m_texts.resize(size_t(sqlite3_bind_parameter_count(m_stmt)));
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

// The texts move with the statement: its bindings point into them.
Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_texts(std::move(other.m_texts)), m_toUtf8(std::move(other.m_toUtf8)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The old statement goes before m_texts is replaced, because its bindings point into those
        // buffers.
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_texts = std::move(other.m_texts);
        m_toUtf8 = std::move(other.m_toUtf8);
    }
    return *this;
}

void Statement::bind(int parameter, const DbValue& value) {
    if (value)
        bind(parameter, *value);
    else
        sqlite3_bind_null(m_stmt, parameter);
}

void Statement::bind(int parameter, const QString& text) {
    // A null pointer would bind SQL NULL; an empty text must stay an empty text.
    // A parameter the statement does not have is SQLite's to refuse, as for any other value.
    static const char empty[] = "";
    if (text.isEmpty() || parameter < 1 || size_t(parameter) > m_texts.size()) {
        sqlite3_bind_text(m_stmt, parameter, empty, 0, SQLITE_STATIC);
        return;
    }
    std::vector<char>& utf8 = m_texts[size_t(parameter) - 1];
    const size_t room = size_t(m_toUtf8.requiredSpace(text.size()));
    // The room is a worst case and the buffer never shrinks, so later texts of similar length need
    // no allocation. Growing may move the buffer away from the earlier binding, which is why the
    // new bind has to follow.
    if (utf8.size() < room)
        utf8.resize(room);
    const char* end = m_toUtf8.appendToBuffer(utf8.data(), text);
    // The length is counted in bytes written, not characters: "Öğ" is two characters but four
    // bytes. No terminator is needed.
    sqlite3_bind_text(m_stmt, parameter, utf8.data(), static_cast<int>(end - utf8.data()), SQLITE_STATIC);
}

void Statement::bind(int parameter, long long number) {
    sqlite3_bind_int64(m_stmt, parameter, number);
}

bool Statement::step(DbErrorCode failure) {
    // SQLite counts a plain ROLLBACK as read-only, so a transaction can still be rolled back on a
    // marked connection.
    if (!sqlite3_stmt_readonly(m_stmt) && damaged().contains(m_db))
        throw DbError(DbErrorCode::Damaged,
                      QStringLiteral("\"%1\" refused: the connection met a damaged file")
                          .arg(QString::fromUtf8(sqlite3_sql(m_stmt))));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw sqliteError(m_db, rc, failure,
                      QStringLiteral("\"%1\" failed").arg(QString::fromUtf8(sqlite3_sql(m_stmt))));
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
}

DbValue Statement::value(int column) const {
    // The type is asked before the text is read, since its answer is undefined once
    // sqlite3_column_text has converted the value.
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return text(column);
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (data == nullptr)
        return QString();
    // The byte count is taken after sqlite3_column_text, so it is the length of the UTF-8 form and
    // keeps embedded zero characters.
    const QString out = storedText(data, sqlite3_column_bytes(m_stmt, column));
    // A null QString stands for SQL NULL here, so an empty stored text must come back empty but
    // not null.
    return out.isNull() ? QStringLiteral("") : out;
}

long long Statement::number(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString storedText(const char* utf8, qsizetype size) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8, size));
}

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    // For example, a"b becomes "a""b" once the outer quotes are added.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void execute(sqlite3* db, const QString& sql, DbErrorCode failure) {
    Statement statement(db, sql);
    // One step runs a statement without rows to its end; the destructor finalizes it, also when
    // step() throws.
    statement.step(failure);
}

} // namespace brelunda
