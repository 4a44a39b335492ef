/*
 * Runs Database against real files in a temporary folder. A typical test builds a file with
 * create(), lets go of that connection and opens the file again, so that the checks see what
 * reached the disk and not what the writer remembers. Expected failures go through failureOf and
 * are compared by DbErrorCode, and often the state is then read once more to show that the refused
 * call left nothing behind. Where Database itself tells too little, the tests use SQLite on its
 * handle() to read declared types, trace statements or switch writing off. deliveredDatabase alone
 * reads a file it did not make.
 */
#include "Database.h"
#include "FailureOf.h"
#include "LockHolder.h"
#include "PlainUser.h"
#include "TableLayouts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

using namespace brelunda;

namespace {

QString declaredType(Database& db, const QString& table, const QString& column) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT type FROM pragma_table_info(?1) WHERE name = ?2", -1, &stmt,
                       nullptr);
    const QByteArray t = table.toUtf8();
    const QByteArray c = column.toUtf8();
    // The length -1 makes SQLite read up to the terminating zero, and SQLITE_TRANSIENT makes it
    // take its own copy of the bytes.
    sqlite3_bind_text(stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, c.constData(), -1, SQLITE_TRANSIENT);
    QString type;
    // An unknown table or column gives no row; the result is then a null string, which matches no
    // expected type.
    if (sqlite3_step(stmt) == SQLITE_ROW)
        type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return type;
}

// The SQL of every statement the connection starts while this is alive.
class StatementLog {
public:
    // A connection has one trace callback, so a second log on the same connection would replace
    // the first. SQLite keeps the address of this object, which must therefore stay in place until
    // the destructor runs.
    explicit StatementLog(sqlite3* db) : m_db(db) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::started, this);
    }
    // An empty mask ends the tracing. The connection must still be open here, so a log has to be
    // declared after the Database it listens to.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    QStringList sql;

private:
    // For SQLITE_TRACE_STMT the third argument is the prepared statement. sqlite3_sql gives its
    // text with the placeholders left in, so a log entry begins with the keyword of the statement,
    // whatever values are bound.
    static int started(unsigned, void* self, void* statement, void*) {
        static_cast<StatementLog*>(self)->sql
            << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    }
    sqlite3* m_db;
};

// Fills the fields by position, so the first two columns of the table must be the code and the
// name. An error from any of the four calls passes to the caller, which lets failureOf wrap the
// whole helper.
void addKod(Recordset& rs, const QString& code, const QString& name) {
    rs.addNew();
    rs.setValue(0, code);
    rs.setValue(1, name);
    rs.update();
}

// Drops the sizes but keeps the order, so two layouts compare equal when the same columns stand in
// the same places.
QStringList names(const std::vector<ColumnDef>& columns) {
    QStringList out;
    for (const ColumnDef& c : columns)
        out << c.name;
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot of the same name without that ending.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void openNeverCreatesAFile();
    void openRefusesWhatIsNoDatabase_data();
    void openRefusesWhatIsNoDatabase();
    void createRefusesAnExistingFile();
    void columnsKeepTheirDeclaredSize();
    void appendedColumnsComeLast();
    void appendingAnExistingColumnKeepsIt();
    void namesIgnoreLetterCase_data();
    void namesIgnoreLetterCase();
    void createRefusesTakenNames();
    void deleteTable();
    void indexNamesBelongToTheirTable();
    void indexErrors();
    void quotedIdentifiers();
    void transactions();
    void refusedWrites_data();
    void refusedWrites();
    void busyFileFailsAtOnceAndSaysSo_data();
    void busyFileFailsAtOnceAndSaysSo();
    void damagedFileIsWrittenNoMore();
    void deliveredDatabase();

private:
    // Gives a name inside the current folder and creates nothing. init() must have run, as m_dir
    // is null before it.
    QString path(const QString& name = QStringLiteral("brelunda.mdb")) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and again before each data row. Replacing m_dir
// destroys the previous QTemporaryDir, which removes its folder, so the same file name is free
// again each time.
void TestDatabase::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// SQLite's plain open creates a file that is missing, so open() has to rule that out itself.
// Neither the database nor a journal beside it may remain after the failure.
void TestDatabase::openNeverCreatesAFile() {
    QCOMPARE(failureOf([&] { Database::open(path()); }), DbErrorCode::FileMissing);
    QVERIFY(!QFile::exists(path()));
    QVERIFY(!QFile::exists(path() + QStringLiteral("-journal")));
}

void TestDatabase::openRefusesWhatIsNoDatabase_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asFolder");
    // SQLite takes a file of zero bytes for a new, empty database, so this refusal has to come
    // from Database.
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("text file") << QByteArray("Sec_Kod;Sec_Ad\n001;DENEME\n") << false;
    // The length is given because the text holds zero bytes: 4 bytes, the 15 letters of the name
    // and a closing zero make 20. Without it the array would end at its first byte and be empty.
    QTest::newRow("jet file header")
        << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20).leftJustified(4096, '\0') << false;
    // The magic text alone must not be enough. These 18 bytes are the 16 of the SQLite signature
    // and a page size of 0x1000 = 4096, but the filler makes nonsense of the other header fields
    // and the file ends after 200 bytes, far short of one page.
    QTest::newRow("truncated sqlite header")
        << QByteArray("SQLite format 3\x00\x10\x00", 18).leftJustified(200, 'x') << false;
    QTest::newRow("folder") << QByteArray() << true;
}

void TestDatabase::openRefusesWhatIsNoDatabase() {
    QFETCH(QByteArray, content);
    QFETCH(bool, asFolder);
    if (asFolder) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("brelunda.mdb")));
    } else {
        // The block closes the file, and so writes out its buffer, before open() looks at it.
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(failureOf([&] { Database::open(path()); }), DbErrorCode::OpenFailed);
    // A refused file belongs to somebody else, so its bytes must be the same afterwards. A folder
    // has none to compare.
    if (!asFolder) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

// create() must leave a file that open() accepts even though no table was made. As a file of zero
// bytes is refused by open(), something has to be written at once. The second create() must fail
// without spoiling the first one's file.
void TestDatabase::createRefusesAnExistingFile() {
    Database::create(path());
    QVERIFY(QFile::exists(path()));
    QCOMPARE(failureOf([&] { Database::create(path()); }), DbErrorCode::AlreadyExists);
    QVERIFY(Database::open(path())->tableNames().isEmpty());
}

// SQLite does not enforce the length in TEXT(n), so the declared type is where a size can outlive
// the connection. The test looks at both sides: the sizes that columns() reports after reopening,
// and the type text itself.
void TestDatabase::columnsKeepTheirDeclaredSize() {
    {
        auto db = Database::create(path());
        db->createTable(QStringLiteral("Sabit3"), sabit3CreateLayout());
    }
    auto db = Database::open(path());
    const std::vector<ColumnDef> columns = db->columns(QStringLiteral("Sabit3"));
    QCOMPARE(names(columns), names(sabit3CreateLayout()));
    // The names were found equal just before, so both lists have the same length and the index is
    // in range for the layout too.
    for (size_t i = 0; i < columns.size(); ++i)
        QCOMPARE(columns[i].size, sabit3CreateLayout()[i].size);
    QCOMPARE(declaredType(*db, QStringLiteral("Sabit3"), QStringLiteral("ResimKlasor")),
             QStringLiteral("TEXT(255)"));
    QCOMPARE(declaredType(*db, QStringLiteral("Sabit3"), QStringLiteral("Sec_Kod")),
             QStringLiteral("TEXT(3)"));
}

// The table is made as "sabit2" and extended as "Sabit2", so the appends also depend on names
// ignoring letter case. The 21 created columns take positions 0 to 20, from Sec_Kod to cek20, and
// the 20 font columns follow at 21 to 40, which makes 41.
void TestDatabase::appendedColumnsComeLast() {
    {
        auto db = Database::create(path());
        db->createTable(QStringLiteral("sabit2"), sabit2CreateLayout());
        for (const ColumnDef& c : sabit2FontColumns())
            db->appendColumn(QStringLiteral("Sabit2"), c);
    }
    auto db = Database::open(path());
    const std::vector<ColumnDef> columns = db->columns(QStringLiteral("Sabit2"));
    QCOMPARE(int(columns.size()), 41);
    auto recordset = db->openTable(QStringLiteral("Sabit2"));
    QCOMPARE(recordset->fieldCount(), 41);
    QCOMPARE(recordset->fieldName(0), QStringLiteral("Sec_Kod"));
    QCOMPARE(recordset->fieldName(20), QStringLiteral("cek20"));
    QCOMPARE(recordset->fieldName(21), QStringLiteral("font1"));
    QCOMPARE(recordset->fieldName(40), QStringLiteral("font20"));
    QCOMPARE(recordset->fieldSize(21), 2);
    QCOMPARE(recordset->fieldPosition(QStringLiteral("FONT1")), 21);
    QCOMPARE(recordset->fieldType(40), TextFieldType);
}

// "CEK1" is the same column as "cek1". The refused append must leave its size at 5 instead of the
// 1 asked for, and the count at 2.
void TestDatabase::appendingAnExistingColumnKeepsIt() {
    auto db = Database::create(path());
    db->createTable(QStringLiteral("Sabit2"), {{QStringLiteral("Sec_Kod"), 3}, {QStringLiteral("cek1"), 5}});
    QCOMPARE(failureOf([&] {
                 db->appendColumn(QStringLiteral("Sabit2"), {QStringLiteral("CEK1"), 1});
             }),
             DbErrorCode::AlreadyExists);
    QCOMPARE(db->columns(QStringLiteral("Sabit2")).size(), size_t(2));
    QCOMPARE(db->columns(QStringLiteral("Sabit2"))[1].size, 5);
    // Appending to a table that does not exist must not bring it into being.
    QCOMPARE(failureOf([&] {
                 db->appendColumn(QStringLiteral("AnaKod"), {QStringLiteral("Barkod"), 50});
             }),
             DbErrorCode::TableMissing);
    QVERIFY(!db->hasTable(QStringLiteral("AnaKod")));
}

void TestDatabase::namesIgnoreLetterCase_data() {
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("asked");
    QTest::newRow("lower created, mixed asked") << "sabit2"
                                                << "Sabit2";
    QTest::newRow("mixed created, upper asked") << "AnaKod"
                                                << "ANAKOD";
    QTest::newRow("same") << "Kod_001"
                          << "Kod_001";
}

// Lookups accept any letter case, but what comes back is the spelling used at creation: "sabit2"
// for the table asked for as "Sabit2", and "Sec_Kod" for the index column given as "SEC_KOD".
void TestDatabase::namesIgnoreLetterCase() {
    QFETCH(QString, created);
    QFETCH(QString, asked);
    auto db = Database::create(path());
    db->createTable(created, kodLayout());
    QVERIFY(db->hasTable(asked));
    QCOMPARE(db->tableName(asked), created);
    QCOMPARE(db->tableNames(), QStringList{created});
    db->createIndex(asked, QStringLiteral("Sec_Kod"), QStringLiteral("SEC_KOD"));
    QCOMPARE(db->indexColumn(asked.toLower(), QStringLiteral("sec_kod")), QStringLiteral("Sec_Kod"));
    // kodLayout() takes positions 0 and 1, so the appended column is found at 2.
    db->appendColumn(asked, {QStringLiteral("Ek"), 10});
    auto recordset = db->openTable(asked);
    QCOMPARE(recordset->tableName(), created);
    QCOMPARE(recordset->fieldPosition(QStringLiteral("sec_ad")), 1);
    QCOMPARE(recordset->fieldPosition(QStringLiteral("EK")), 2);
    QCOMPARE(failureOf([&] { recordset->fieldPosition(QStringLiteral("Sec_Adı")); }),
             DbErrorCode::FieldMissing);
}

// Names that differ in letter case alone count as taken, for tables and for the columns within one
// layout. A refused createTable changes nothing: sabit3 keeps its own columns, and "Twice" does
// not exist afterwards. A layout with no columns, or a column of size 0, is a TypeError.
void TestDatabase::createRefusesTakenNames() {
    auto db = Database::create(path());
    db->createTable(QStringLiteral("sabit3"), sabit3CreateLayout());
    QCOMPARE(failureOf([&] { db->createTable(QStringLiteral("Sabit3"), kodLayout()); }),
             DbErrorCode::AlreadyExists);
    QCOMPARE(names(db->columns(QStringLiteral("SABIT3"))), names(sabit3CreateLayout()));
    QCOMPARE(
        failureOf([&] {
            db->createTable(QStringLiteral("Twice"), {{QStringLiteral("A"), 1}, {QStringLiteral("a"), 1}});
        }),
        DbErrorCode::AlreadyExists);
    QVERIFY(!db->hasTable(QStringLiteral("Twice")));
    QCOMPARE(failureOf([&] { db->createTable(QStringLiteral("Empty"), {}); }), DbErrorCode::TypeError);
    QCOMPARE(failureOf([&] {
                 db->createTable(QStringLiteral("NoSize"), {{QStringLiteral("A"), 0}});
             }),
             DbErrorCode::TypeError);
}

void TestDatabase::deleteTable() {
    auto db = Database::create(path());
    QCOMPARE(failureOf([&] { db->deleteTable(QStringLiteral("AnaKod")); }), DbErrorCode::TableMissing);
    db->createTable(QStringLiteral("AnaKod"), anaKodLayout());
    // The index is named after one column and built on another, so the two names cannot be mixed
    // up unnoticed.
    db->createIndex(QStringLiteral("AnaKod"), QStringLiteral("Sec_Kod"), QStringLiteral("TC"));
    db->deleteTable(QStringLiteral("anakod"));
    QVERIFY(!db->hasTable(QStringLiteral("AnaKod")));
    // Its index went with it, so the same names can be made again.
    db->createTable(QStringLiteral("AnaKod"), anaKodLayout());
    db->createIndex(QStringLiteral("AnaKod"), QStringLiteral("Sec_Kod"), QStringLiteral("TC"));
    QCOMPARE(db->indexNames(QStringLiteral("AnaKod")), QStringList{QStringLiteral("Sec_Kod")});
}

// In SQLite all indexes of a database share one set of names, yet here three tables each own an
// index called SecKodIndex. Database has to keep them apart in the file and give back the plain
// names after reopening.
void TestDatabase::indexNamesBelongToTheirTable() {
    {
        auto db = Database::create(path());
        for (const QString& table : {KodTable, SabitTable, QStringLiteral("sabit2")}) {
            db->createTable(table, {{QStringLiteral("Sec_Kod"), 3}, {QStringLiteral("Ad"), 50}});
            db->createIndex(table, SecKodIndex, QStringLiteral("Sec_Kod"));
        }
        db->createIndex(SabitTable, QStringLiteral("ByName"), QStringLiteral("Ad"));
    }
    auto db = Database::open(path());
    QCOMPARE(db->indexNames(KodTable), QStringList{SecKodIndex});
    QCOMPARE(db->indexNames(QStringLiteral("Sabit2")), QStringList{SecKodIndex});
    // The names come in the order of creation; sorted by letter, ByName would be first.
    QCOMPARE(db->indexNames(SabitTable), (QStringList{SecKodIndex, QStringLiteral("ByName")}));
    QCOMPARE(db->indexColumn(SabitTable, QStringLiteral("byname")), QStringLiteral("Ad"));
    QCOMPARE(db->indexColumn(KodTable, SecKodIndex), QStringLiteral("Sec_Kod"));
    // ByName exists, but on the other table, so it is missing for this one.
    QCOMPARE(failureOf([&] { db->indexColumn(KodTable, QStringLiteral("ByName")); }),
             DbErrorCode::IndexMissing);
}

// Each refusal has its own code, and the last line shows that none of the failed calls left an
// index behind.
void TestDatabase::indexErrors() {
    auto db = Database::create(path());
    db->createTable(KodTable, kodLayout());
    db->createIndex(KodTable, SecKodIndex, QStringLiteral("Sec_Kod"));
    // The column is a different one; the clash is in the name alone, which ignores letter case.
    QCOMPARE(
        failureOf([&] { db->createIndex(KodTable, QStringLiteral("SEC_KOD"), QStringLiteral("Sec_Ad")); }),
        DbErrorCode::AlreadyExists);
    QCOMPARE(
        failureOf([&] { db->createIndex(KodTable, QStringLiteral("Other"), QStringLiteral("Sec_Yok")); }),
        DbErrorCode::FieldMissing);
    QCOMPARE(failureOf([&] { db->createIndex(SabitTable, SecKodIndex, QStringLiteral("Sec_Kod")); }),
             DbErrorCode::TableMissing);
    QCOMPARE(failureOf([&] { db->indexNames(SabitTable); }), DbErrorCode::TableMissing);
    QCOMPARE(db->indexNames(KodTable), QStringList{SecKodIndex});
}

// A double quote inside a name would end a quoted identifier early if it were not doubled, and the
// rest of the table name would then be read as SQL. Table, column and index names all carry one,
// and each must come back unchanged.
void TestDatabase::quotedIdentifiers() {
    const QString table = QStringLiteral("Tab\"lo; DROP TABLE x --");
    const QString column = QStringLiteral("Kapama \"1\"");
    auto db = Database::create(path());
    db->createTable(table, {{QStringLiteral("Sec_Kod"), 3}});
    db->appendColumn(table, {column, 1});
    db->createIndex(table, QStringLiteral("Sec\"Kod"), column);
    QCOMPARE(db->indexColumn(table, QStringLiteral("Sec\"Kod")), column);
    auto recordset = db->openTable(table);
    recordset->addNew();
    recordset->setValue(column, QStringLiteral("1"));
    recordset->update();
    recordset->moveFirst();
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("1")));
    QCOMPARE(db->tableNames(), QStringList{table});
}

void TestDatabase::transactions() {
    auto db = Database::create(path());
    db->createTable(AnaKodTable, anaKodLayout());
    // Opens a new recordset for each row. All of them use the same connection, so their rows fall
    // into the transaction open on it.
    auto add = [&](const QString& tc) {
        auto recordset = db->openTable(AnaKodTable);
        recordset->addNew();
        recordset->setValue(0, tc);
        recordset->update();
    };
    db->beginTransaction();
    add(QStringLiteral("1"));
    add(QStringLiteral("2"));
    db->rollback();
    QCOMPARE(db->openTable(AnaKodTable)->recordCount(), 0);

    db->beginTransaction();
    // SQLite does not nest BEGIN. The refused second call must leave the first transaction open,
    // as the row "3" added after it is committed below.
    QCOMPARE(failureOf([&] { db->beginTransaction(); }), DbErrorCode::EngineFailed);
    add(QStringLiteral("3"));
    db->commit();
    // With no transaction open, rollback() does nothing and throws nothing, whereas commit()
    // fails, as the last line of this test shows.
    db->rollback();
    // A second connection sees committed rows only: "1" and "2" were rolled back, "3" remains.
    auto other = Database::open(path());
    QCOMPARE(other->openSnapshot(AnaKodTable)->recordCount(), 1);
    QCOMPARE(failureOf([&] { db->commit(); }), DbErrorCode::EngineFailed);
}

void TestDatabase::refusedWrites_data() {
    QTest::addColumn<bool>("byFileMode");
    QTest::newRow("read-only file") << true;
    QTest::newRow("engine refuses writes") << false;
}

// Both rows expect WriteRefused from each kind of write, wherever the refusal arises: in the mode
// of the file or in the engine.
void TestDatabase::refusedWrites() {
    QFETCH(bool, byFileMode);
    // Permission bits do not hold back a superuser, so the file-mode row proves nothing for one.
    // The other row does not depend on the user.
    if (byFileMode)
        BRELUNDA_RUN_AS_PLAIN_USER();
    {
        auto db = Database::create(path());
        db->createTable(KodTable, kodLayout());
        auto recordset = db->openTable(KodTable);
        recordset->addNew();
        recordset->setValue(0, QStringLiteral("001"));
        recordset->setValue(1, QStringLiteral("DENEME"));
        recordset->update();
    }
    // Permissions are checked when a file is opened, so they must change after the writer's block
    // has ended and before the next open().
    if (byFileMode)
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    auto db = Database::open(path());
    if (!byFileMode)
        QCOMPARE(sqlite3_exec(db->handle(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr), SQLITE_OK);
    auto recordset = db->openTable(KodTable);
    recordset->edit();
    recordset->setValue(1, QStringLiteral("YENİ"));
    QCOMPARE(failureOf([&] { recordset->update(); }), DbErrorCode::WriteRefused);
    // Drops the refused edit before a new row is begun.
    recordset->cancelUpdate();
    recordset->addNew();
    recordset->setValue(0, QStringLiteral("002"));
    QCOMPARE(failureOf([&] { recordset->update(); }), DbErrorCode::WriteRefused);
    QCOMPARE(failureOf([&] { db->createTable(AnaKodTable, anaKodLayout()); }), DbErrorCode::WriteRefused);
    QCOMPARE(failureOf([&] {
                 db->appendColumn(KodTable, {QStringLiteral("Ek"), 1});
             }),
             DbErrorCode::WriteRefused);
    QCOMPARE(failureOf([&] { db->deleteTable(KodTable); }), DbErrorCode::WriteRefused);
    db->rollback();

    // Looks with a fresh connection: the edit, the row "002" and the column Ek must all be absent.
    // The Database handle is a temporary that ends with this statement, so the snapshot has to
    // remain usable without it.
    auto check = Database::open(path())->openSnapshot(KodTable);
    QCOMPARE(check->recordCount(), 1);
    QCOMPARE(check->value(1), DbValue(QStringLiteral("DENEME")));
    QCOMPARE(check->fieldCount(), 2);
}

// Prepares what it can while the file is free and returns the one act that meets the lock.
using LockedAct = std::function<std::function<void()>(Database&, const QString& path)>;
// Registers the type with Qt's meta types, through which addColumn and QFETCH pass column values.
Q_DECLARE_METATYPE(LockedAct)
Q_DECLARE_METATYPE(LockHolder::Kind)

void TestDatabase::busyFileFailsAtOnceAndSaysSo_data() {
    QTest::addColumn<LockHolder::Kind>("lock");
    QTest::addColumn<LockedAct>("act");
    // The start of the statement that must meet the lock; empty when the traced connection must
    // start none.
    QTest::addColumn<QString>("lastStatement");
    // Opens a second connection and ignores the one given. The log listens to the given one, so it
    // must stay empty in this row.
    const LockedAct open = [](Database&, const QString& path) { return [path] { Database::open(path); }; };
    const LockedAct read = [](Database& db, const QString&) { return [&db] { db.openTable(KodTable); }; };
    // The pending row is ready before the lock is taken, so update() is the first call to meet it.
    // The pointer is shared because std::function needs a copyable callable, which a lambda
    // holding a unique_ptr is not.
    const LockedAct insert = [](Database& db, const QString&) {
        std::shared_ptr<Recordset> rs = db.openTable(KodTable);
        rs->addNew();
        rs->setValue(0, QStringLiteral("002"));
        return [rs] { rs->update(); };
    };
    const LockedAct edit = [](Database& db, const QString&) {
        std::shared_ptr<Recordset> rs = db.openTable(KodTable);
        rs->edit();
        rs->setValue(1, QStringLiteral("DEĞİŞTİ"));
        return [rs] { rs->update(); };
    };
    const LockedAct create = [](Database& db, const QString&) {
        return [&db] { db.createTable(AnaKodTable, anaKodLayout()); };
    };
    QTest::newRow("open, readers locked out") << LockHolder::Kind::Exclusive << open << QString();
    QTest::newRow("read, readers locked out") << LockHolder::Kind::Exclusive << read << "SELECT name FROM";
    QTest::newRow("insert, write lock held") << LockHolder::Kind::Write << insert << "INSERT";
    QTest::newRow("edit, write lock held") << LockHolder::Kind::Write << edit << "UPDATE";
    QTest::newRow("insert, readers locked out") << LockHolder::Kind::Exclusive << insert << "INSERT";
    QTest::newRow("new table, write lock held") << LockHolder::Kind::Write << create << "CREATE TABLE";
}

// A file another program keeps locked fails with its own code, and the statement that met the
// lock is the last one: none follows that would wait on the lock once more.
void TestDatabase::busyFileFailsAtOnceAndSaysSo() {
    QFETCH(LockHolder::Kind, lock);
    QFETCH(LockedAct, act);
    QFETCH(QString, lastStatement);
    {
        auto db = Database::create(path());
        db->createTable(KodTable, kodLayout());
        addKod(*db->openTable(KodTable), QStringLiteral("001"), QStringLiteral("DENEME"));
    }
    auto db = Database::open(path());
    // Must run before the lock is taken: if the preparation came later, openTable() would fail
    // here, outside failureOf, instead of the act under test.
    const std::function<void()> locked = act(*db, path());
    {
        // Declared before the log, so the tracing ends first and the lock goes after it. The block
        // has to end before the file is opened again below.
        const LockHolder holder(path(), lock);
        QVERIFY2(holder.isHeld(), qPrintable(holder.error()));
        StatementLog log(db->handle());
        QCOMPARE(failureOf(locked), DbErrorCode::Busy);
        if (lastStatement.isEmpty()) {
            QVERIFY2(log.sql.isEmpty(), qPrintable(log.sql.join(u'\n')));
        } else {
            // Earlier statements are allowed, later ones are not: a ROLLBACK sent after the failed
            // INSERT would be the last entry and fail the test.
            QVERIFY2(!log.sql.isEmpty() && log.sql.last().startsWith(lastStatement),
                     qPrintable(log.sql.join(u'\n')));
            // Exactly one match means that the statement was not tried again.
            QCOMPARE(log.sql.filter(QRegularExpression(u'^' + lastStatement)).size(), 1);
        }
    }
    // The row "001" is the only one; an insert that had slipped through would make 2.
    QCOMPARE(Database::open(path())->openSnapshot(KodTable)->recordCount(), 1);
}

// Once a connection has met damage, nothing it would write can be trusted to land where it
// should: it writes nothing more, also into tables whose pages are whole.
void TestDatabase::damagedFileIsWrittenNoMore() {
    // Has to equal the page size of the file, or the damage below would not cover one whole page.
    // 4096 is SQLite's default.
    constexpr int PageSize = 4096;
    {
        auto db = Database::create(path());
        db->createTable(SabitTable, kodLayout());
        addKod(*db->openTable(SabitTable), QStringLiteral("001"), QStringLiteral("SAĞLAM"));
        db->createTable(KodTable, {{QStringLiteral("Sec_Kod"), 3}, {QStringLiteral("Sec_Ad"), 255}});
        auto rs = db->openTable(KodTable);
        db->beginTransaction();
        // The remainder keeps the codes within 3 characters. The names alone come to 2000 * 200 =
        // 400000 bytes, close to 98 pages, so the middle of the file lies in this table and not in
        // the small one made before it.
        for (int k = 0; k < 2000; ++k)
            addKod(*rs, QString::number(k % 1000), QString(200, QChar(u'a' + k % 26)));
        db->commit();
    }
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / PageSize;
    QVERIFY(pages > 40);
    // The integer division comes first, so the offset is the start of a page: 101 pages give 50 *
    // 4096 = 204800.
    QVERIFY(file.seek(pages / 2 * PageSize));
    // The first byte of a b-tree page names its kind, and 0xFF is not a valid kind, so SQLite
    // reports corruption when it reads this page.
    file.write(QByteArray(PageSize, '\xff'));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = file.readAll();
    file.close();

    // Opening still succeeds; the damage shows when the walk through the rows reaches the page.
    auto db = Database::open(path());
    QCOMPARE(failureOf([&] {
                 auto rs = db->openTable(KodTable);
                 for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                     rs->value(1);
             }),
             DbErrorCode::Damaged);
    auto whole = db->openTable(SabitTable);
    QCOMPARE(whole->recordCount(), 1);
    // The table is whole and could be read a moment ago, yet the same connection must now refuse
    // to write to it.
    QCOMPARE(failureOf([&] { addKod(*whole, QStringLiteral("002"), QStringLiteral("YENİ")); }),
             DbErrorCode::Damaged);
    QCOMPARE(failureOf([&] { db->createTable(AnaKodTable, anaKodLayout()); }), DbErrorCode::Damaged);
    QCOMPARE(failureOf([&] {
                 db->appendColumn(SabitTable, {QStringLiteral("Ek"), 1});
             }),
             DbErrorCode::Damaged);
    // Lets go of the recordset and the connection first, so that anything still held back would
    // have reached the file before it is compared.
    db.reset();
    whole.reset();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == damaged);
}

// Works on the delivered file in place, so it must do nothing but read. Tables, columns, sizes and
// indexes have to agree with the layouts in the code, and both tables must be empty.
void TestDatabase::deliveredDatabase() {
    QVERIFY2(QFile::exists(QStringLiteral(DELIVERED_DB)), DELIVERED_DB);
    auto db = Database::open(QStringLiteral(DELIVERED_DB));
    QCOMPARE(db->tableNames(), (QStringList{KodTable, SabitTable}));
    QCOMPARE(names(db->columns(KodTable)), names(kodLayout()));
    const std::vector<ColumnDef> sabit = db->columns(SabitTable);
    QCOMPARE(int(sabit.size()), 156);
    QCOMPARE(names(sabit), names(sabitDeliveredLayout()));
    for (size_t i = 0; i < sabit.size(); ++i)
        QCOMPARE(sabit[i].size, sabitDeliveredLayout()[i].size);
    for (const QString& table : {KodTable, SabitTable}) {
        QCOMPARE(db->indexNames(table), QStringList{SecKodIndex});
        QCOMPARE(db->indexColumn(table, SecKodIndex), QStringLiteral("Sec_Kod"));
        QCOMPARE(db->openTable(table)->recordCount(), 0);
    }
    auto recordset = db->openTable(SabitTable);
    // The position constants have to point at the right columns of the delivered file. Counting
    // from CodingSpare1, 17 further is CodingSpare18.
    QCOMPARE(recordset->fieldName(SabitPos::ColumnTarget1), QStringLiteral("ColumnTarget1"));
    QCOMPARE(recordset->fieldName(SabitPos::CodingSpare1 + 17), QStringLiteral("CodingSpare18"));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
