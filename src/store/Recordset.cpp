/*
 * Implements walking, searching and writing the rows of one table. The base class holds the
 * position and the pending row, while subclasses supply the values: one keeps a list of rowids and
 * reads the current row through a one-row cache, the other holds a full copy. A write goes from
 * addNew() or edit() through setValue() to update(), which stores it through a subclass hook; a
 * move in between drops it unsaved. Change stamps from the connection tell the live kind when its
 * row list or cached row is out of date. seek() works only after setIndex() has succeeded.
 */
#include "Database.h"

#include "Statement.h"
#include "TurkishText.h"

#include <algorithm>
#include <sqlite3.h>
#include <unordered_set>

namespace brelunda {
namespace {

// Keeps the table's column order, so result column i of a SELECT built from this list is field i,
// and the INSERT can bind its values by the same positions.
QStringList quotedColumns(const std::vector<ColumnDef>& columns) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(columns.size()));
    for (const ColumnDef& column : columns)
        names << quoteIdentifier(column.name);
    return names;
}

// Index keys compare upper-cased under the Turkish rule; Null keys sort first.
using IndexKey = std::optional<QString>;

IndexKey keyOf(const DbValue& value) {
    return value ? IndexKey(turkishUpper(*value)) : IndexKey();
}

} // namespace

// Rows read from the stored table whenever they are used: a table recordset (writable, its rows
// followed as the table changes) or a filtered one (read-only, its rows chosen at open).
class LiveRecordset : public Recordset {
public:
    // isTable also serves as the updatable flag, so a filtered recordset refuses addNew() and
    // edit(). The row query is prepared once and bound to another rowid for each read.
    LiveRecordset(std::shared_ptr<Database> db, QString table, std::vector<ColumnDef> columns, bool isTable)
        : Recordset(std::move(db), std::move(table), std::move(columns), isTable), m_isTable(isTable) {
        m_fetchRow = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                 .arg(quotedColumns(m_columns).join(u", "), quoteIdentifier(m_table)),
                             true);
    }

    void loadAll() {
        Statement all =
            prepare(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteIdentifier(m_table)));
        // Without an index m_keys stays empty, and unplaceRow() relies on that to know whether
        // there is a key to remove.
        m_rows.clear();
        m_keys.clear();
        while (stepChecked(all, DbErrorCode::EngineFailed))
            m_rows.push_back(all.number(0));
        // Taken after the rows and without a fresh read, so the stamp describes the state the list
        // came from. A fresh read here could take in a later commit and hide it from
        // refreshRows().
        m_stamp = m_db->changeStamp(false);
    }

    // Rows whose column is Null are left out, as = is not true for Null in SQL. No stamp is stored
    // because only table recordsets compare it.
    void loadMatching(int position, const QString& value) {
        Statement matching =
            prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?1 COLLATE TURKISH_NOCASE "
                                   "ORDER BY rowid")
                        .arg(quoteIdentifier(m_table), quoteIdentifier(m_columns[position].name)));
        matching.bind(1, value);
        while (stepChecked(matching, DbErrorCode::EngineFailed))
            m_rows.push_back(matching.number(0));
    }

protected:
    DbValue fetch(int rowIndex, int position) const override {
        const long long rowid = m_rows[static_cast<size_t>(rowIndex)];
        // The first value asked of a row reads the whole row, and its other columns then come from
        // the cache until the rowid or the change stamp differs.
        if (!m_cacheValid || m_cachedRowid != rowid || m_cacheStamp != m_db->changeStamp(false)) {
            if (!readRow(rowid))
                throw DbError(DbErrorCode::NoCurrentRow,
                              QStringLiteral("The current row of \"%1\" was deleted").arg(m_table));
        }
        return m_cache[static_cast<size_t>(position)];
    }

    // A row read again after every move, so a write made by another connection shows.
    void positionChanged() const override {
        // seekRow() has just read the row it found, so the move seek() makes next may keep the
        // cache. Clearing the flag afterwards limits this to that one move.
        if (!m_keepCache)
            m_cacheValid = false;
        m_keepCache = false;
    }

    void refreshRows() override {
        if (m_isTable && m_db->changeStamp(true) != m_stamp)
            reload();
    }

    void orderRows(const QString& column) override {
        // The base version throws IndexMissing, so a filtered recordset never gets past this call.
        if (!m_isTable)
            Recordset::orderRows(column);
        loadOrdered(column);
        // Remembered so that pendingKey() can take the index key out of a pending row and
        // updatePending() can tell whether that key was changed.
        m_indexPosition = -1;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
                m_indexPosition = static_cast<int>(i);
        }
    }

    // Reading the row found is the read that shows whether the table changed meanwhile, so a
    // seek costs one statement, like a lookup by hand; only a changed table is read again.
    int seekRow(const QString& key) override {
        const IndexKey wanted = turkishUpper(key);
        int found = lookup(wanted);
        // A hit is checked by reading its row, a miss by a fresh stamp, so the file has been read
        // either way before stamps are compared. Without that read a miss could overlook a row
        // another connection has just added.
        const bool current =
            found >= 0 ? readRow(m_rows[static_cast<size_t>(found)]) : m_db->changeStamp(true) == m_stamp;
        if (!current || m_db->changeStamp(false) != m_stamp) {
            reload();
            found = lookup(wanted);
            if (found >= 0)
                readRow(m_rows[static_cast<size_t>(found)]);
        }
        m_keepCache = found >= 0;
        return found;
    }

    int findRow(int position, const QString& value) const override {
        Statement matching =
            prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?1 COLLATE TURKISH_NOCASE")
                        .arg(quoteIdentifier(m_table), quoteIdentifier(m_columns[position].name)));
        matching.bind(1, value);
        // The query returns matches in no promised order, so they are collected first and the
        // current order decides. With rows 7, 3, 5 and matches 5 and 3, the result is index 1, the
        // row with rowid 3.
        std::unordered_set<long long> hits;
        while (stepChecked(matching, DbErrorCode::EngineFailed))
            hits.insert(matching.number(0));
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (hits.count(m_rows[i]) != 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    void insertPending() override {
        if (!m_insert.isPrepared()) {
            QStringList parameters;
            for (size_t i = 1; i <= m_columns.size(); ++i)
                parameters << QStringLiteral("?%1").arg(i);
            m_insert = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoteIdentifier(m_table), quotedColumns(m_columns).join(u", "),
                                        parameters.join(u", ")),
                               true);
        }
        {
            StatementReset reset(m_insert);
            // Columns that were never set are bound as Null, since addNew() starts the pending row
            // with Null throughout.
            for (size_t i = 0; i < m_pending.size(); ++i)
                m_insert.bind(static_cast<int>(i) + 1, m_pending[i]);
            stepChecked(m_insert, DbErrorCode::WriteRefused);
        }
        // The rowid is that of the last insert on this connection, so no other insert may run on
        // it between the step above and this call.
        placeRow(sqlite3_last_insert_rowid(m_db->m_db), pendingKey());
    }

    void updatePending() override {
        QStringList assignments;
        std::vector<size_t> changed;
        for (size_t i = 0; i < m_dirty.size(); ++i) {
            if (m_dirty[i]) {
                changed.push_back(i);
                // The column is added to the list first, so its size is the parameter number. With
                // columns 0 and 2 changed, they become ?1 and ?2 and the rowid is bound to ?3.
                assignments
                    << QStringLiteral("%1 = ?%2").arg(quoteIdentifier(m_columns[i].name)).arg(changed.size());
            }
        }
        // An edit() without setValue() writes nothing and still counts as a successful update().
        if (changed.empty())
            return;
        Statement update = prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                       .arg(quoteIdentifier(m_table), assignments.join(u", "))
                                       .arg(changed.size() + 1));
        for (size_t k = 0; k < changed.size(); ++k)
            update.bind(static_cast<int>(k) + 1, m_pending[changed[k]]);
        update.bind(static_cast<int>(changed.size()) + 1, m_editRow);
        stepChecked(update, DbErrorCode::WriteRefused);
        // An UPDATE that matches no row is no error for SQLite, so a row deleted since edit()
        // shows only in the count of changed rows.
        if (sqlite3_changes(m_db->m_db) == 0)
            throw DbError(DbErrorCode::NoCurrentRow,
                          QStringLiteral("The edited row of \"%1\" was deleted").arg(m_table));
        // Only a new value in the index column can move the row. lookup() searches m_keys by
        // halving, so the list has to stay sorted.
        if (m_indexPosition >= 0 && m_dirty[static_cast<size_t>(m_indexPosition)]) {
            const auto at = std::find(m_rows.begin(), m_rows.end(), m_editRow);
            if (at != m_rows.end()) {
                // Taking the row out and putting it back shifts m_pos, so a current row has to be
                // followed by hand. With keys A, B, C and A changed to D, the row goes from index
                // 0 to 2 and m_pos with it.
                const bool wasHere = at - m_rows.begin() == m_pos;
                unplaceRow(static_cast<int>(at - m_rows.begin()));
                const int placed = placeRow(m_editRow, pendingKey());
                if (wasHere)
                    m_pos = placed;
            }
        }
    }

private:
    // A statement that fails because its table is gone reports the missing table. A locked,
    // damaged or full file says what it is itself; reading the schema after it would only wait on
    // the same lock again or read the same damage.
    template <typename Step> auto onTable(Step&& step) const {
        try {
            return step();
        } catch (const DbError& error) {
            if (error.code() != DbErrorCode::NoCurrentRow && !isFileFault(error.code()) &&
                !m_db->hasTable(m_table))
                throw DbError(DbErrorCode::TableMissing,
                              QStringLiteral("Table \"%1\" was deleted").arg(m_table));
            throw;
        }
    }

    Statement prepare(const QString& sql, bool persistent = false) const {
        return onTable([&] { return Statement(m_db->m_db, sql, persistent); });
    }

    bool stepChecked(Statement& statement, DbErrorCode failure) const {
        return onTable([&] { return statement.step(failure); });
    }

    // Fills the row cache; false when the row is gone.
    bool readRow(long long rowid) const {
        // Cleared before anything can throw, so a failed read never leaves an older row looking
        // valid; it is set again only once all values are in.
        m_cacheValid = false;
        StatementReset reset(m_fetchRow);
        m_fetchRow.bind(1, rowid);
        if (!stepChecked(m_fetchRow, DbErrorCode::EngineFailed))
            return false;
        m_cache.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_cache[i] = m_fetchRow.value(static_cast<int>(i));
        m_cachedRowid = rowid;
        m_cacheStamp = m_db->changeStamp(false);
        m_cacheValid = true;
        return true;
    }

    int lookup(const IndexKey& wanted) const {
        // lower_bound gives the first of several equal keys. With keys Null, A, A, B, looking for
        // A returns 1, while AB lands on B at index 3 and returns -1.
        const auto found = std::lower_bound(m_keys.begin(), m_keys.end(), wanted);
        if (found == m_keys.end() || *found != wanted)
            return -1;
        return static_cast<int>(found - m_keys.begin());
    }

    // Reads the rows again in the current order, staying on the current row where it is left.
    void reload() {
        // 0 stands for having no current row to look for after the list is read again.
        const long long current =
            m_pos >= 0 && m_pos < recordCount() ? m_rows[static_cast<size_t>(m_pos)] : 0;
        if (m_indexColumn.isEmpty())
            loadAll();
        else
            loadOrdered(m_indexColumn);
        const auto at = std::find(m_rows.begin(), m_rows.end(), current);
        // If the current row is gone, the index stays but is capped at EOF: at index 4 of five
        // rows, losing that row leaves four and m_pos at 4, which is EOF.
        if (current != 0 && at != m_rows.end())
            m_pos = static_cast<int>(at - m_rows.begin());
        else
            m_pos = std::min(m_pos, recordCount());
    }

    void loadOrdered(const QString& column) {
        Statement keyed = prepare(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                      .arg(quoteIdentifier(column), quoteIdentifier(m_table)));
        // Entries are gathered apart from m_rows and m_keys, so a failure while reading leaves the
        // old order and its stamp as they were.
        std::vector<std::pair<IndexKey, long long>> entries;
        while (stepChecked(keyed, DbErrorCode::EngineFailed))
            entries.emplace_back(keyOf(keyed.value(1)), keyed.number(0));
        m_stamp = m_db->changeStamp(false);
        // Rows arrive in rowid order and the sort is stable, so equal keys stay in stored order.
        // Sorting here rather than in SQL uses the same comparison as lookup().
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_rows.clear();
        m_keys.clear();
        m_rows.reserve(entries.size());
        m_keys.reserve(entries.size());
        for (auto& [key, rowid] : entries) {
            m_keys.push_back(std::move(key));
            m_rows.push_back(rowid);
        }
    }

    // Needs the pending row, so it has to be called before update() drops it. During an edit the
    // row is complete, so the key is there even if that column was not set.
    IndexKey pendingKey() const {
        return m_indexPosition >= 0 ? keyOf(m_pending[static_cast<size_t>(m_indexPosition)]) : IndexKey();
    }

    // Puts a row this recordset stored where the current order has it, so a walk sees it at once;
    // a recordset at EOF stays at EOF. Returns the row's index. The next refresh reads the table
    // again all the same, as other connections may have written meanwhile.
    int placeRow(long long rowid, const IndexKey& key) {
        int at = recordCount();
        if (!m_indexColumn.isEmpty()) {
            // The row goes after those with an equal key: a new B among A, B, B, C gets index 3.
            if (m_indexPosition >= 0)
                at = static_cast<int>(std::upper_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin());
            m_keys.insert(m_keys.begin() + at, key);
        }
        m_rows.insert(m_rows.begin() + at, rowid);
        // Keeps the current row current when the new one lands at or before it. At EOF of three
        // rows m_pos is 3; a row added at 3 makes it 4, again EOF.
        if (m_pos >= at)
            ++m_pos;
        return at;
    }

    void unplaceRow(int at) {
        m_rows.erase(m_rows.begin() + at);
        if (!m_keys.empty())
            m_keys.erase(m_keys.begin() + at);
        // When the removed row is the current one, m_pos stays and points at the row after it;
        // updatePending() then sets it to the new place.
        if (m_pos > at)
            --m_pos;
    }

    bool m_isTable;
    Database::ChangeStamp m_stamp; // the file as the row list was read
    std::vector<IndexKey> m_keys;  // parallel to m_rows while an index is chosen
    // -1 until an index is chosen; otherwise the field whose value is the sort key.
    int m_indexPosition = -1;
    mutable Statement m_fetchRow;
    Statement m_insert;
    mutable std::vector<DbValue> m_cache; // the row read last
    mutable long long m_cachedRowid = 0;
    mutable Database::ChangeStamp m_cacheStamp;
    mutable bool m_cacheValid = false;
    mutable bool m_keepCache = false;
};

// A copy of every row taken at open; later writes to the table do not show in it.
class SnapshotRecordset : public Recordset {
public:
    SnapshotRecordset(std::shared_ptr<Database> db, QString table, std::vector<ColumnDef> columns)
        : Recordset(std::move(db), std::move(table), std::move(columns), false) {
        Statement all(m_db->m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                      .arg(quotedColumns(m_columns).join(u", "), quoteIdentifier(m_table)));
        const int width = fieldCount();
        while (all.step()) {
            for (int i = 0; i < width; ++i)
                m_values.push_back(all.value(i));
            // These are running numbers, not rowids. They give the base class its row count, and
            // fetch() goes by the row's index alone.
            m_rows.push_back(static_cast<long long>(m_rows.size()));
        }
    }

protected:
    DbValue fetch(int rowIndex, int position) const override {
        // With four columns, row 2 at position 1 is value 2 * 4 + 1 = 9.
        return m_values[static_cast<size_t>(rowIndex) * m_columns.size() + static_cast<size_t>(position)];
    }

private:
    std::vector<DbValue> m_values; // row after row
};

Recordset::Recordset(std::shared_ptr<Database> db, QString table, std::vector<ColumnDef> columns,
                     bool updatable)
    : m_db(std::move(db)), m_table(std::move(table)), m_columns(std::move(columns)), m_updatable(updatable) {
    // Reads the member because the parameter has already been moved from.
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_positionByName.insert(m_columns[i].name.toCaseFolded(), static_cast<int>(i));
}

// Returns the position unchanged, so callers can check and index in one expression.
int Recordset::checkedPosition(int position) const {
    if (position < 0 || position >= fieldCount())
        throw DbError(DbErrorCode::FieldMissing,
                      QStringLiteral("\"%1\" has no field at position %2").arg(m_table).arg(position));
    return position;
}

QString Recordset::fieldName(int position) const {
    return m_columns[static_cast<size_t>(checkedPosition(position))].name;
}

int Recordset::fieldSize(int position) const {
    return m_columns[static_cast<size_t>(checkedPosition(position))].size;
}

int Recordset::fieldType(int position) const {
    checkedPosition(position);
    return TextFieldType;
}

int Recordset::fieldPosition(const QString& name) const {
    const auto found = m_positionByName.constFind(name.toCaseFolded());
    if (found == m_positionByName.constEnd())
        throw DbError(DbErrorCode::FieldMissing,
                      QStringLiteral("\"%1\" has no field \"%2\"").arg(m_table, name));
    return *found;
}

void Recordset::requireCurrentRow() const {
    // An empty recordset has m_pos 0 and no rows, which counts as EOF, so it is refused here too.
    if (bof() || eof())
        throw DbError(DbErrorCode::NoCurrentRow, QStringLiteral("No current row in \"%1\"").arg(m_table));
}

void Recordset::requireUpdatable() const {
    if (!m_updatable)
        throw DbError(DbErrorCode::NotUpdatable,
                      QStringLiteral("Rows of \"%1\" opened here are read-only").arg(m_table));
}

void Recordset::dropPending() {
    m_mode = Mode::None;
    m_pending.clear();
    m_dirty.clear();
}

// Does not check the range: callers pass a valid index, or recordCount() for EOF. A pending row is
// dropped without being stored.
void Recordset::setPosition(int rowIndex) {
    dropPending();
    m_pos = rowIndex;
    positionChanged();
}

void Recordset::moveFirst() {
    dropPending();
    // Has to come before the position is set, because reading the rows again moves m_pos. On an
    // empty table position 0 is EOF.
    refreshRows();
    setPosition(0);
}

// Steps from the last row to EOF; a further call there throws. The row list is not refreshed, so
// rows added by others during a walk do not appear.
void Recordset::moveNext() {
    requireCurrentRow();
    setPosition(m_pos + 1);
}

// Refuses recordCount() itself, so this cannot be used to go to EOF.
void Recordset::moveTo(int index) {
    if (index < 0 || index >= recordCount())
        throw DbError(
            DbErrorCode::NoCurrentRow,
            QStringLiteral("\"%1\" has no row %2 of %3").arg(m_table).arg(index).arg(recordCount()));
    setPosition(index);
}

DbValue Recordset::value(int position) const {
    checkedPosition(position);
    // While a row is pending its values are returned, even at EOF, so after addNew() a column not
    // yet set reads as Null.
    if (m_mode != Mode::None)
        return m_pending[static_cast<size_t>(position)];
    requireCurrentRow();
    return fetch(m_pos, position);
}

DbValue Recordset::value(const QString& name) const {
    return value(fieldPosition(name));
}

std::vector<DbValue> Recordset::row() const {
    std::vector<DbValue> out;
    out.reserve(m_columns.size());
    for (int i = 0; i < fieldCount(); ++i)
        out.push_back(value(i));
    return out;
}

void Recordset::orderRows(const QString&) {
    throw DbError(DbErrorCode::IndexMissing,
                  QStringLiteral("Only a table recordset of \"%1\" has indexes").arg(m_table));
}

// Not reached through seek(), which needs an index column, and orderRows() above refuses to let
// one be set.
int Recordset::seekRow(const QString&) {
    return -1;
}

int Recordset::findRow(int position, const QString& value) const {
    const QString wanted = turkishUpper(value);
    for (int i = 0; i < recordCount(); ++i) {
        const DbValue stored = fetch(i, position);
        // A Null column matches no value.
        if (stored && turkishUpper(*stored) == wanted)
            return i;
    }
    return -1;
}

void Recordset::setIndex(const QString& indexName) {
    // Looked up before anything changes, so an unknown index name leaves the pending row and the
    // order alone.
    const QString column = m_db->indexColumn(m_table, indexName);
    dropPending();
    orderRows(column);
    // Set only after the rows have been ordered; if that throws, the earlier index stays in force.
    m_indexColumn = column;
    setPosition(0);
}

void Recordset::seek(const QString& key) {
    if (m_indexColumn.isEmpty())
        throw DbError(DbErrorCode::IndexMissing,
                      QStringLiteral("Seek on \"%1\" without an index").arg(m_table));
    dropPending();
    const int found = seekRow(key);
    m_noMatch = found < 0;
    // The count is taken after seekRow(), which may have read the table again and changed the
    // number of rows.
    setPosition(m_noMatch ? recordCount() : found);
}

void Recordset::findFirst(const QString& column, const QString& value) {
    // Resolved first, so an unknown column throws with position and pending row untouched.
    const int position = fieldPosition(column);
    dropPending();
    refreshRows();
    const int found = findRow(position, value);
    m_noMatch = found < 0;
    setPosition(m_noMatch ? recordCount() : found);
}

// Leaves the position alone; after update() the row that was current before is still current, not
// the new one.
void Recordset::addNew() {
    requireUpdatable();
    dropPending();
    m_pending.assign(m_columns.size(), std::nullopt);
    m_dirty.assign(m_columns.size(), false);
    m_mode = Mode::Adding;
}

void Recordset::edit() {
    requireUpdatable();
    dropPending();
    requireCurrentRow();
    // value() would answer from the pending row, so the old one must be dropped before this. The
    // mode is set last, so a failed read leaves the recordset out of edit mode.
    std::vector<DbValue> current = row();
    m_pending = std::move(current);
    m_dirty.assign(m_columns.size(), false);
    // The rowid is kept rather than the index, so update() writes this row wherever it stands in
    // the list.
    m_editRow = m_rows[static_cast<size_t>(m_pos)];
    m_mode = Mode::Editing;
}

void Recordset::setValue(int position, DbValue value) {
    requireUpdatable();
    const ColumnDef& column = m_columns[static_cast<size_t>(checkedPosition(position))];
    if (m_mode == Mode::None)
        throw DbError(
            DbErrorCode::WriteRefused,
            QStringLiteral("Writing \"%1\" of \"%2\" needs addNew() or edit()").arg(column.name, m_table));
    // Counts QString units, so 50 fit a column of size 50 and 51 are refused; a character outside
    // the basic plane takes two. Null always fits.
    if (value && value->size() > column.size)
        throw DbError(DbErrorCode::WriteRefused,
                      QStringLiteral("%1 characters do not fit in \"%2\" (size %3)")
                          .arg(value->size())
                          .arg(column.name)
                          .arg(column.size));
    m_pending[static_cast<size_t>(position)] = std::move(value);
    m_dirty[static_cast<size_t>(position)] = true;
}

void Recordset::setValue(const QString& name, DbValue value) {
    setValue(fieldPosition(name), std::move(value));
}

void Recordset::update() {
    requireUpdatable();
    if (m_mode == Mode::None)
        throw DbError(DbErrorCode::WriteRefused,
                      QStringLiteral("update() of \"%1\" without addNew() or edit()").arg(m_table));
    if (m_mode == Mode::Adding)
        insertPending();
    else
        updatePending();
    // Not reached when storing throws, so the pending row survives and the caller can correct it
    // and call update() again or cancel.
    dropPending();
    positionChanged();
}

void Recordset::cancelUpdate() {
    dropPending();
}

void Recordset::insertPending() {
    requireUpdatable();
}

void Recordset::updatePending() {
    requireUpdatable();
}

// The stored spelling of the name goes into the SQL and messages. The position starts at 0, which
// is the first row, or EOF for an empty table.
std::unique_ptr<Recordset> Database::openTable(const QString& table) {
    const QString real = tableName(table);
    auto recordset = std::make_unique<LiveRecordset>(m_self.lock(), real, columns(real), true);
    recordset->loadAll();
    return recordset;
}

std::unique_ptr<Recordset> Database::openSnapshot(const QString& table) {
    const QString real = tableName(table);
    return std::make_unique<SnapshotRecordset>(m_self.lock(), real, columns(real));
}

// Which rows belong is settled here, but their values are read live: a row changed later stays in
// the list with its new value, and reading one deleted later throws NoCurrentRow.
std::unique_ptr<Recordset> Database::openFiltered(const QString& table, const QString& column,
                                                  const QString& value) {
    const QString real = tableName(table);
    auto recordset = std::make_unique<LiveRecordset>(m_self.lock(), real, columns(real), false);
    recordset->loadMatching(recordset->fieldPosition(column), value);
    return recordset;
}

} // namespace brelunda
