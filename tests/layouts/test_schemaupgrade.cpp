/*
 * Checks SchemaUpgrade::run on a copy of the delivered database and on databases built table by
 * table from the layouts. Each test works in its own temporary folder, runs the upgrade and reads
 * back column names, sizes and indexes. Together they pin down that missing columns go to the end
 * of a table in layout order, that columns already present keep their place and size, and that
 * Sabit2Table and Sabit3Table are there afterwards even if they were absent, while SabitTable and
 * AnaKodTable are not created.
 */
#include "Database.h"
#include "SchemaUpgrade.h"
#include "TableLayouts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace brelunda;

namespace {

// Every table with its columns (name and size, in order) and its indexes.
QStringList schema(Database& db) {
    QStringList out;
    QStringList tables = db.tableNames();
    // Sorted so that two snapshots compare equal whatever order the tables are listed in.
    tables.sort(Qt::CaseInsensitive);
    for (const QString& t : tables) {
        QStringList columns;
        for (const ColumnDef& c : db.columns(t))
            columns << QStringLiteral("%1(%2)").arg(c.name).arg(c.size);
        out << t + QStringLiteral(": ") + columns.join(u' ');
        for (const QString& index : db.indexNames(t))
            out << QStringLiteral("%1 index %2 on %3").arg(t, index, db.indexColumn(t, index));
    }
    return out;
}

QStringList names(const std::vector<ColumnDef>& columns) {
    QStringList out;
    for (const ColumnDef& c : columns)
        out << c.name;
    return out;
}

std::vector<ColumnDef> concat(std::vector<ColumnDef> a, const std::vector<ColumnDef>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void createIndexed(Database& db, const QString& table, const std::vector<ColumnDef>& columns) {
    db.createTable(table, columns);
    db.createIndex(table, SecKodIndex, QStringLiteral("Sec_Kod"));
}

} // namespace

class TestSchemaUpgrade : public QObject {
    Q_OBJECT
private slots:
    void init();
    void deliveredDatabase();
    void secondRunChangesNothing();
    void olderTablesGetTheirMissingColumns();
    void existingColumnsAndTablesStayAsTheyAre();
    void missingTablesAreNotCreated();

private:
    std::shared_ptr<Database> delivered();
    std::shared_ptr<Database> fresh();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSchemaUpgrade::init() {
    // Qt Test calls init() before each test; replacing the pointer deletes the previous test's
    // folder, so no database file carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

std::shared_ptr<Database> TestSchemaUpgrade::delivered() {
    const QString path = m_dir->filePath(DatabaseFileName);
    // QVERIFY returns without a value and cannot be used in a function that returns a pointer, so
    // a missing file ends the whole program instead.
    if (!QFile::copy(QStringLiteral(DELIVERED_DB), path))
        qFatal("the delivered database is missing: %s", DELIVERED_DB);
    // QFile::copy takes over the source's permissions; a read-only original would otherwise give a
    // copy the upgrade cannot write to.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return Database::open(path);
}

std::shared_ptr<Database> TestSchemaUpgrade::fresh() {
    return Database::create(m_dir->filePath(QStringLiteral("eski.mdb")));
}

void TestSchemaUpgrade::deliveredDatabase() {
    std::shared_ptr<Database> db = delivered();
    SchemaUpgrade::run(*db);

    QCOMPARE(names(db->columns(Sabit2Table)), names(concat(sabit2CreateLayout(), sabit2FontColumns())));
    // The create layout fills positions 0 to 20 and the 20 font columns follow, which makes 41;
    // position 21 below is the first of them.
    QCOMPARE(db->columns(Sabit2Table).size(), size_t(41));
    QCOMPARE(db->columns(Sabit2Table)[1].size, 1);
    QCOMPARE(db->columns(Sabit2Table)[21].size, 2);
    QCOMPARE(db->indexNames(Sabit2Table), QStringList{SecKodIndex});
    QCOMPARE(db->indexColumn(Sabit2Table, SecKodIndex), QStringLiteral("Sec_Kod"));

    QCOMPARE(names(db->columns(Sabit3Table)), names(concat(sabit3CreateLayout(), sabit3BarcodeColumns())));
    QCOMPARE(db->columns(Sabit3Table).size(), size_t(14));
    QCOMPARE(db->indexNames(Sabit3Table), QStringList{SecKodIndex});

    const std::vector<ColumnDef> sabit = db->columns(SabitTable);
    // Y21 to Y35 are 15 columns after the first 156, so Y31 sits at 156 + 10 = 166 and Y35 is
    // last, at 170.
    QCOMPARE(sabit.size(), size_t(156 + 15));
    QCOMPARE(sabit[156].name, QStringLiteral("Y21"));
    QCOMPARE(sabit[166].name, QStringLiteral("Y31"));
    QCOMPARE(sabit.back().name, QStringLiteral("Y35"));
    QCOMPARE(sabit.back().size, 50);
    QVERIFY(!db->hasTable(AnaKodTable));
}

void TestSchemaUpgrade::secondRunChangesNothing() {
    std::shared_ptr<Database> db = delivered();
    SchemaUpgrade::run(*db);
    // Taken after the first run, since that one may still change the delivered tables; the second
    // must find nothing left to add.
    const QStringList once = schema(*db);
    SchemaUpgrade::run(*db);
    QCOMPARE(schema(*db), once);
}

void TestSchemaUpgrade::olderTablesGetTheirMissingColumns() {
    std::shared_ptr<Database> db = fresh();
    createIndexed(*db, KodTable, kodLayout());
    createIndexed(*db, SabitTable, sabitDeliveredLayout());
    createIndexed(*db, Sabit2Table, sabit2CreateLayout());
    createIndexed(*db, Sabit3Table, sabit3CreateLayout());
    std::vector<ColumnDef> olderAnaKod = anaKodLayout();
    // The upgrade columns are the tail of the full layout, so cutting off that many gives the
    // older table. The comparison with anaKodLayout() below then shows that they came back in the
    // same order.
    olderAnaKod.resize(olderAnaKod.size() - anaKodUpgradeColumns().size());
    db->createTable(AnaKodTable, olderAnaKod);

    SchemaUpgrade::run(*db);

    const std::vector<ColumnDef> sabit2 = db->columns(Sabit2Table);
    QCOMPARE(names(sabit2), names(concat(sabit2CreateLayout(), sabit2FontColumns())));
    QCOMPARE(sabit2[21].name, QStringLiteral("font1"));
    QCOMPARE(sabit2[40].name, QStringLiteral("font20"));
    const std::vector<ColumnDef> sabit3 = db->columns(Sabit3Table);
    QCOMPARE(names(sabit3), names(concat(sabit3CreateLayout(), sabit3BarcodeColumns())));
    QCOMPARE(sabit3[8].name, QStringLiteral("BarkodSol"));
    QCOMPARE(names(db->columns(AnaKodTable)), names(anaKodLayout()));
    QCOMPARE(db->columns(AnaKodTable).back().size, 50);
}

void TestSchemaUpgrade::existingColumnsAndTablesStayAsTheyAre() {
    std::shared_ptr<Database> db = fresh();
    std::vector<ColumnDef> sabit = sabitDeliveredLayout();
    // Y21..Y25 already there, Y23 of another size: only Y26..Y35 are added.
    for (int i = 21; i <= 25; ++i)
        sabit.push_back({QStringLiteral("Y%1").arg(i), i == 23 ? 10 : 50});
    createIndexed(*db, SabitTable, sabit);
    std::vector<ColumnDef> sabit2 = sabit2CreateLayout();
    sabit2[1].size = 5;
    db->createTable(Sabit2Table, sabit2); // no index: the upgrade does not complete an existing table
    db->createTable(Sabit3Table, {{QStringLiteral("Sec_Kod"), 3}, {QStringLiteral("BarkodExc"), 20}});

    SchemaUpgrade::run(*db);

    const std::vector<ColumnDef> after = db->columns(SabitTable);
    QCOMPARE(after.size(), size_t(156 + 15));
    // Y23 is at 156 + 2 = 158 and keeps its size of 10; Y26, the first column added, follows Y25
    // at 156 + 5 = 161.
    QCOMPARE(after[158].size, 10);
    QCOMPARE(after[161].name, QStringLiteral("Y26"));
    QCOMPARE(db->columns(Sabit2Table)[1].size, 5);
    QCOMPARE(db->columns(Sabit2Table).size(), size_t(41));
    QVERIFY(db->indexNames(Sabit2Table).isEmpty());
    const QStringList sabit3 = names(db->columns(Sabit3Table));
    // BarkodExc was already there, so it stays at position 1 with its size of 20 and is not added
    // again; the other five barcode columns follow the existing ones.
    QCOMPARE(sabit3, (QStringList{"Sec_Kod", "BarkodExc", "BarkodSol", "BarkodUst", "BarkodGen", "BarkodYuk",
                                  "BarkodAln"}));
    QCOMPARE(db->columns(Sabit3Table)[1].size, 20);
}

void TestSchemaUpgrade::missingTablesAreNotCreated() {
    std::shared_ptr<Database> db = fresh();
    createIndexed(*db, KodTable, kodLayout());
    SchemaUpgrade::run(*db);
    QVERIFY(!db->hasTable(SabitTable));
    QVERIFY(!db->hasTable(AnaKodTable));
    QVERIFY(db->hasTable(Sabit2Table));
    QVERIFY(db->hasTable(Sabit3Table));
    QCOMPARE(db->tableName(Sabit2Table), QStringLiteral("sabit2"));
}

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "test_schemaupgrade.moc"
