/*
 * Checks creating, dropping and rebuilding the AnaKod table on a real database file. init() gives
 * each test an empty database of its own, so no rows carry over between tests. The rebuild matters
 * most: it must hand back an open, empty recordset with all 45 columns whether or not the table
 * was there, and it must fail when the old table cannot be dropped.
 */
#include "../store/FailureOf.h"
#include "AnaKodTable.h"
#include "DbError.h"
#include "TableLayouts.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace brelunda;

namespace {

int rowCount(Database& db) {
    return db.openSnapshot(AnaKodTable)->recordCount();
}

void addRow(Recordset& rs, const QString& name) {
    rs.addNew();
    rs.setValue(QStringLiteral("Ad"), name);
    rs.update();
}

} // namespace

class TestAnaKodTable : public QObject {
    Q_OBJECT
private slots:
    void init();
    void createMakesTheLayout();
    void createLeavesAnExistingTable();
    void dropOfAMissingTableThrows();
    void rebuildOnAFreshDatabase();
    void rebuildDropsEarlierRows();
    void rebuildThatCannotDropFails();
    void coverFlagNamesKeepTheirSpace();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<Database> m_db;
};

void TestAnaKodTable::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = Database::create(m_dir->filePath(QStringLiteral("brelunda.mdb")));
}

void TestAnaKodTable::createMakesTheLayout() {
    CreateAnaKodTable(*m_db, AnaKodTable);
    const auto columns = m_db->columns(AnaKodTable);
    const auto layout = anaKodLayout();
    QCOMPARE(columns.size(), size_t(45));
    // QCOMPARE returns from the test on a mismatch, so columns has 45 entries by the time it is
    // indexed here.
    for (size_t i = 0; i < layout.size(); ++i) {
        QCOMPARE(columns[i].name, layout[i].name);
        QCOMPARE(columns[i].size, layout[i].size);
    }
    QCOMPARE(rowCount(*m_db), 0);
}

void TestAnaKodTable::createLeavesAnExistingTable() {
    // Two columns instead of 45 make a replaced table visible, by its column count and by the loss
    // of the row added below.
    m_db->createTable(AnaKodTable, {{QStringLiteral("Ad"), 50}, {QStringLiteral("Soyad"), 50}});
    auto rs = m_db->openTable(AnaKodTable);
    addRow(*rs, QStringLiteral("Ali"));
    // The lower-case name must find the existing AnaKod, as table names match without letter case.
    CreateAnaKodTable(*m_db, QStringLiteral("anakod"));
    QCOMPARE(m_db->columns(AnaKodTable).size(), size_t(2));
    QCOMPARE(rowCount(*m_db), 1);
}

void TestAnaKodTable::dropOfAMissingTableThrows() {
    try {
        DropAnaKodTable(*m_db);
        // Without this line a drop that quietly succeeds would pass the test.
        QFAIL("dropped a missing table");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), DbErrorCode::TableMissing);
    }
}

void TestAnaKodTable::rebuildOnAFreshDatabase() {
    auto rs = RebuildAnaKodTable(*m_db);
    QVERIFY(rs);
    QCOMPARE(rs->fieldCount(), 45);
    QCOMPARE(rs->recordCount(), 0);
}

void TestAnaKodTable::rebuildDropsEarlierRows() {
    {
        auto rs = RebuildAnaKodTable(*m_db);
        addRow(*rs, QStringLiteral("Ali"));
        addRow(*rs, QStringLiteral("Veli"));
    }
    QCOMPARE(rowCount(*m_db), 2);
    auto rs = RebuildAnaKodTable(*m_db);
    QVERIFY(rs);
    QCOMPARE(rowCount(*m_db), 0);
    QCOMPARE(rs->fieldCount(), 45);
}

// A refused drop must not leave the old rows for the import to append to.
void TestAnaKodTable::rebuildThatCannotDropFails() {
    {
        auto rs = RebuildAnaKodTable(*m_db);
        addRow(*rs, QStringLiteral("Eski"));
    }
    // A SELECT stepped to its first row and not yet finalized is still reading AnaKod, and SQLite
    // refuses to drop a table in that state.
    sqlite3_stmt* reading = nullptr;
    QCOMPARE(sqlite3_prepare_v2(m_db->handle(), "SELECT * FROM AnaKod", -1, &reading, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
    const DbErrorCode code = failureOf([&] { RebuildAnaKodTable(*m_db); });
    // Finalized before the checks, because a failing QCOMPARE would return and leave the statement
    // open.
    sqlite3_finalize(reading);
    QCOMPARE(code, DbErrorCode::Busy);
    QCOMPARE(rowCount(*m_db), 1);
}

void TestAnaKodTable::coverFlagNamesKeepTheirSpace() {
    auto rs = RebuildAnaKodTable(*m_db);
    // The six names lie side by side: 38 + 5 = 43.
    QCOMPARE(rs->fieldPosition(QStringLiteral("Kapama 1")), 38);
    QCOMPARE(rs->fieldPosition(QStringLiteral("Kapama 6")), 43);
    QCOMPARE(rs->fieldSize(38), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, rs->fieldPosition(QStringLiteral("Kapama1")));
}

QTEST_GUILESS_MAIN(TestAnaKodTable)
#include "test_anakod_table.moc"
