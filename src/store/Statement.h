#pragma once

#include "Database.h"

#include <QString>
#include <QStringEncoder>
#include <vector>

struct sqlite3_stmt;

namespace brelunda {

// One prepared SQLite statement, finalized with the object. Parameters are 1-based, result
// columns 0-based. Failures throw DbError: a read-only or refused write gives WriteRefused, a
// locked file Busy, a full disk DiskFull, a damaged file Damaged, anything else the code given
// to step(). A statement that would write on a connection that has met a damaged file is
// refused as Damaged before it runs.
class Statement {
public:
    Statement() = default;
    // Cached statements pass persistent = true so SQLite keeps them out of its lookaside memory.
    Statement(sqlite3* db, const QString& sql, bool persistent = false);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }

    // Texts are bound as the UTF-8 the file stores, converted into a buffer this statement keeps
    // for the parameter, so SQLite neither converts nor copies them and the caller's text may
    // change or go at once. A lone surrogate, which UTF-8 cannot hold, is bound as U+FFFD.
    void bind(int parameter, const DbValue& value);
    void bind(int parameter, const QString& text);
    void bind(int parameter, long long number);

    // True while a row is there. The statement must be reset() before it is used again; a
    // statement left stepping would hold its read lock and block other connections' writes.
    bool step(DbErrorCode failure = DbErrorCode::EngineFailed);
    void reset();

    DbValue value(int column) const;
    QString text(int column) const; // Null reads as a null QString
    long long number(int column) const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<std::vector<char>> m_texts; // by parameter - 1: the UTF-8 bound last
    // Stateless: a surrogate left alone at the end of one text is not held over to the next.
    QStringEncoder m_toUtf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Resets a statement when the scope ends, also when a DbError leaves it.
class StatementReset {
public:
    explicit StatementReset(Statement& statement) : m_statement(statement) {}
    ~StatementReset() { m_statement.reset(); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    Statement& m_statement;
};

// Text the file stores (UTF-8) as it was written: a leading U+FEFF is a character, not a mark.
QString storedText(const char* utf8, qsizetype size);

// Identifier quoted for SQL ("" doubled), for names already checked against the schema.
QString quoteIdentifier(const QString& name);

// The DbError for a failed SQLite call: the result code decides between WriteRefused, Damaged and
// `fallback`; the message carries SQLite's own text.
DbError sqliteError(sqlite3* db, int resultCode, DbErrorCode fallback, const QString& context);

// The connection is closed: it is no longer known to have met a damaged file.
void forgetConnection(sqlite3* db);

// Runs SQL that returns no rows (schema changes, transaction control).
void execute(sqlite3* db, const QString& sql, DbErrorCode failure = DbErrorCode::EngineFailed);

} // namespace brelunda
