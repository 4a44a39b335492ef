// Times the table layer against the same work done with sqlite3_* calls in the same run:
// inserting 10,000 student rows of 45 text columns in one transaction, and 1,000 index seeks
// (each reading one value of the row found). Prints the best of several rounds and the ratio.

#include "Database.h"
#include "TableLayouts.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>

using namespace brelunda;

namespace {

// Both insert functions receive the same InsertRows rows, so their times differ by the path taken
// and not by the data.
constexpr int InsertRows = 10000;
constexpr int SeekCodes = 1000;
constexpr int Rounds = 7;

using Rows = std::vector<std::vector<QString>>;

// Builds the test data before any timer runs, so making the strings costs neither side time. Each
// value is cut to its column's declared size: for a size of 5, "Öğrenci 0 alan 0" becomes "Öğren",
// while a column wider than the text keeps it whole.
Rows studentRows(const std::vector<ColumnDef>& layout) {
    Rows rows(InsertRows);
    for (int r = 0; r < InsertRows; ++r) {
        rows[r].reserve(layout.size());
        for (size_t c = 0; c < layout.size(); ++c) {
            const QString value = QStringLiteral("Öğrenci %1 alan %2").arg(r).arg(c);
            rows[r].push_back(value.left(layout[c].size));
        }
    }
    return rows;
}

// Accepts SQLITE_DONE and SQLITE_ROW as well as SQLITE_OK, so the same check serves sqlite3_step
// and the calls that open, prepare or execute. Anything else ends the whole run with exit code 1,
// so no figures are printed from a failed round.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// SQLite takes the length in bytes, so "000" is passed as 6. SQLITE_STATIC makes it keep the
// pointer without copying: the string must stay alive and unchanged until the statement has been
// stepped. The callers bind elements of vectors that outlive the loop.
void bindText(sqlite3_stmt* stmt, int parameter, const QString& text) {
    sqlite3_bind_text16(stmt, parameter, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_STATIC);
}

// Creating the file and the table stays outside the timer. The measured part starts at opening the
// recordset and ends after the commit; the recordset and database are destroyed after the return
// value has been computed, so closing is not counted.
double insertThroughLayer(const QString& path, const Rows& rows) {
    auto db = Database::create(path);
    db->createTable(AnaKodTable, anaKodLayout());
    QElapsedTimer timer;
    timer.start();
    auto recordset = db->openTable(AnaKodTable);
    db->beginTransaction();
    for (const std::vector<QString>& row : rows) {
        recordset->addNew();
        for (size_t c = 0; c < row.size(); ++c)
            recordset->setValue(static_cast<int>(c), row[c]);
        recordset->update();
    }
    db->commit();
    return timer.nsecsElapsed() / 1e6;
}

// The layer creates the table here too, so both inserts write to the same definition. Only the
// inserting goes through the plain SQLite calls.
double insertRaw(const QString& path, const Rows& rows) {
    const std::vector<ColumnDef> layout = anaKodLayout();
    Database::create(path)->createTable(AnaKodTable, layout);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    QString sql = QStringLiteral("INSERT INTO AnaKod VALUES (?");
    // One "?" is already in the text, so the repeat adds one fewer than the column count: 45
    // columns give 1 + 44 parameters.
    sql += QStringLiteral(", ?").repeated(static_cast<int>(layout.size()) - 1) + QStringLiteral(")");
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &insert, nullptr), db, "prepare");
    // IMMEDIATE takes the write lock at once, so a locked file would fail here and not at the
    // first insert.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    for (const std::vector<QString>& row : rows) {
        for (size_t c = 0; c < row.size(); ++c)
            bindText(insert, static_cast<int>(c) + 1, row[c]);
        check(sqlite3_step(insert), db, "insert");
        // SQLite refuses new bindings on a statement that was stepped and not reset. The old
        // bindings survive the reset, and the next row overwrites each of them.
        sqlite3_reset(insert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // Read before finalizing and closing, to match insertThroughLayer, whose cleanup also falls
    // after its measurement.
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ms;
}

// Kod_001 with 1,000 codes "000".."999" (stored shuffled) and the index "Sec_Kod".
void makeSeekTable(const QString& path, const std::vector<QString>& codes) {
    auto db = Database::create(path);
    db->createTable(KodTable, kodLayout());
    // The index is made while the table is still empty, so it is filled as the rows go in.
    db->createIndex(KodTable, SecKodIndex, QStringLiteral("Sec_Kod"));
    auto recordset = db->openTable(KodTable);
    db->beginTransaction();
    for (const QString& code : codes) {
        recordset->addNew();
        recordset->setValue(0, code);
        recordset->setValue(1, QStringLiteral("FORM TİPİ ") + code);
        recordset->update();
    }
    db->commit();
}

// Adds the length of each value found to `found`, which gives main a total to compare with
// seekRaw. Opening the database is not timed; opening the table and choosing the index are, as
// preparing the statement is in seekRaw.
double seekThroughLayer(const QString& path, const std::vector<QString>& keys, long long& found) {
    auto db = Database::open(path);
    QElapsedTimer timer;
    timer.start();
    auto recordset = db->openTable(KodTable);
    recordset->setIndex(SecKodIndex);
    for (const QString& key : keys) {
        recordset->seek(key);
        if (!recordset->noMatch())
            found += recordset->value(1)->size();
    }
    return timer.nsecsElapsed() / 1e6;
}

double seekRaw(const QString& path, const std::vector<QString>& keys, long long& found) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* select = nullptr;
    // With several rows of one code this would return the one with the lowest rowid. The codes
    // here are unique, so at most one row matches.
    check(sqlite3_prepare_v2(db, "SELECT Sec_Ad FROM Kod_001 WHERE Sec_Kod = ?1 ORDER BY rowid LIMIT 1", -1,
                             &select, nullptr),
          db, "prepare");
    for (const QString& key : keys) {
        bindText(select, 1, key);
        if (sqlite3_step(select) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            // Converting to QString makes the count comparable with the layer's, which is in
            // UTF-16 units: "FORM TİPİ 000" is 15 bytes in UTF-8 but has a size of 13. The
            // conversion also copies the text before the reset below ends the life of SQLite's
            // pointer.
            found += QString::fromUtf8(text, sqlite3_column_bytes(select, 0)).size();
        }
        sqlite3_reset(select);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(select);
    sqlite3_close(db);
    return ms;
}

// A ratio above 1 means the layer is slower: 30 ms against 20 ms prints 1.50.
void report(const char* what, double layer, double raw) {
    std::printf("%-44s layer %8.2f ms   raw sqlite3 %8.2f ms   ratio %.2f\n", what, layer, raw, layer / raw);
}

} // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    int file = 0;
    // Each call counts the file number up, so every insert round starts on a new file and never on
    // a table filled by an earlier one.
    auto freshPath = [&] { return dir.filePath(QStringLiteral("bench%1.mdb").arg(++file)); };

    const Rows rows = studentRows(anaKodLayout());
    // Larger than any measured time, so the first round's result always replaces it in std::min.
    double layerInsert = 1e300;
    double rawInsert = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        layerInsert = std::min(layerInsert, insertThroughLayer(freshPath(), rows));
        rawInsert = std::min(rawInsert, insertRaw(freshPath(), rows));
    }

    std::vector<QString> codes;
    // Pads to three digits: 7 becomes "007", and the last code is "999".
    for (int i = 0; i < SeekCodes; ++i)
        codes.push_back(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    // The fixed seed gives the same shuffles in every run, which keeps runs comparable.
    QRandomGenerator random(1105);
    std::shuffle(codes.begin(), codes.end(), random);
    const QString seekPath = freshPath();
    makeSeekTable(seekPath, codes);
    std::vector<QString> keys = codes;
    // A second shuffle makes the order of the seeks differ from the order in which the rows were
    // stored.
    std::shuffle(keys.begin(), keys.end(), random);
    double layerSeek = 1e300;
    double rawSeek = 1e300;
    long long layerFound = 0;
    long long rawFound = 0;
    for (int round = 0; round < Rounds; ++round) {
        layerSeek = std::min(layerSeek, seekThroughLayer(seekPath, keys, layerFound));
        rawSeek = std::min(rawSeek, seekRaw(seekPath, keys, rawFound));
    }
    // Both totals add up over all rounds. If they differ, the two sides did not read the same
    // values and their times cannot be compared, so the program stops before printing any.
    if (layerFound != rawFound) {
        std::fprintf(stderr, "seek results differ: %lld against %lld characters\n", layerFound, rawFound);
        return 1;
    }

    std::printf("best of %d rounds\n", Rounds);
    report("insert 10,000 rows x 45 columns, 1 transaction", layerInsert, rawInsert);
    report("seek 1,000 codes in 1,000 rows, read 1 value", layerSeek, rawSeek);
    return 0;
}
