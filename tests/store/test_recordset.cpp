/*
 * Tests what a Recordset does with rows, for the three ways to open one: openTable, which follows
 * the table and can write, openSnapshot, which keeps a copy, and openFiltered, which selects rows
 * by one column and refuses writes. The tests build a small table, move or search, and compare
 * values, position, eof() and noMatch(). Writes go through addNew() or edit(), then setValue(),
 * then update(), and their result is mostly read back through a second recordset or connection, so
 * that a pending value is not taken for a stored one.
 */
#include "Database.h"
#include "FailureOf.h"
#include "TableLayouts.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace brelunda;

namespace {

// Sets the values from position 0 upwards; a list shorter than the table leaves the remaining
// fields unset. std::nullopt writes a null.
void addRow(Recordset& recordset, const std::vector<DbValue>& values) {
    recordset.addNew();
    for (size_t i = 0; i < values.size(); ++i)
        recordset.setValue(static_cast<int>(i), values[i]);
    recordset.update();
}

// Walks from the first row in the recordset's current order, so it shows stored order or index
// order as the case may be. It leaves the recordset at eof(), with no current row. Nulls appear as
// "<null>" to tell them from empty text.
QStringList column(Recordset& recordset, int position) {
    QStringList out;
    for (recordset.moveFirst(); !recordset.eof(); recordset.moveNext())
        out << recordset.value(position).value_or(QStringLiteral("<null>"));
    return out;
}

DbValue text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// A fresh folder for each test function and data row lets every test start with create() on the
// same path, which would fail with AlreadyExists if a file were still there.
class TestRecordset : public QObject {
    Q_OBJECT
private slots:
    void init();
    void tableRecordsetWalksInStoredOrder();
    void movingAndReadingOutsideTheRows();
    void moveToReachesAnyRow();
    void tooLongWriteIsRefused_data();
    void tooLongWriteIsRefused();
    void nullAndEmptyTextStayApart();
    void textIsStoredAsWritten_data();
    void textIsStoredAsWritten();
    void editAndCancel();
    void writesNeedAddNewOrEdit();
    void seek_data();
    void seek();
    void seekWalksInIndexOrder();
    void seekNeedsAnIndex();
    void seekSeesRowsAddedLater();
    void tableRecordsetFollowsOtherConnections();
    void rollbackTakesBackRowsAddedInIt();
    void findFirstComparesTheValue_data();
    void findFirstComparesTheValue();
    void snapshotKeepsWhatItCopied();
    void readOnlyRecordsetsRefuseWrites();
    void filteredRows_data();
    void filteredRows();
    void filteredChecksTheColumn_data();
    void filteredChecksTheColumn();
    void deletedTableFailsCleanly();

private:
    std::shared_ptr<Database> makeKodTable(const QStringList& names);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// Sets the path without making a file. Assigning m_dir removes the folder of the test before.
void TestRecordset::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("brelunda.mdb"));
}

// Kod_001 with the index Sec_Kod and one row per name, codes "001", "002", ... in stored order.
std::shared_ptr<Database> TestRecordset::makeKodTable(const QStringList& names) {
    auto db = Database::create(m_path);
    db->createTable(KodTable, kodLayout());
    db->createIndex(KodTable, SecKodIndex, QStringLiteral("Sec_Kod"));
    auto recordset = db->openTable(KodTable);
    // The number is padded to three digits: the first name gets "001", the eleventh "011". That
    // holds up to 999 names.
    for (int i = 0; i < names.size(); ++i)
        addRow(*recordset, {QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), names[i]});
    return db;
}

// The names are not in alphabetical order, so a recordset that sorted them would be noticed. The
// value is read before any move, because a newly opened recordset already stands on its first row.
void TestRecordset::tableRecordsetWalksInStoredOrder() {
    auto db = makeKodTable({QStringLiteral("ZEYTİN"), QStringLiteral("ARMUT"), QStringLiteral("MUZ")});
    auto recordset = db->openTable(QStringLiteral("kod_001"));
    QCOMPARE(recordset->recordCount(), 3);
    QVERIFY(!recordset->eof());
    QCOMPARE(recordset->value(QStringLiteral("SEC_AD")), DbValue(QStringLiteral("ZEYTİN")));
    QCOMPARE(column(*recordset, 1), (QStringList{"ZEYTİN", "ARMUT", "MUZ"}));
}

void TestRecordset::movingAndReadingOutsideTheRows() {
    auto db = makeKodTable({QStringLiteral("A")});
    auto recordset = db->openTable(KodTable);
    // The table has the fields 0 and 1, so 2 and -1 are the nearest positions outside.
    QCOMPARE(failureOf([&] { recordset->value(2); }), DbErrorCode::FieldMissing);
    QCOMPARE(failureOf([&] { recordset->value(-1); }), DbErrorCode::FieldMissing);
    QCOMPARE(failureOf([&] { recordset->value(QStringLiteral("Yok")); }), DbErrorCode::FieldMissing);
    QCOMPARE(failureOf([&] { recordset->fieldName(2); }), DbErrorCode::FieldMissing);
    // Leaving the last row is allowed once and leads to eof(). From there reading, editing and
    // moving on all fail, instead of staying on the last row.
    recordset->moveNext();
    QVERIFY(recordset->eof());
    QCOMPARE(failureOf([&] { recordset->value(0); }), DbErrorCode::NoCurrentRow);
    QCOMPARE(failureOf([&] { recordset->moveNext(); }), DbErrorCode::NoCurrentRow);
    QCOMPARE(failureOf([&] { recordset->edit(); }), DbErrorCode::NoCurrentRow);

    db->createTable(AnaKodTable, anaKodLayout());
    auto empty = db->openTable(AnaKodTable);
    QCOMPARE(empty->recordCount(), 0);
    QVERIFY(empty->eof());
    // moveFirst() on an empty table throws nothing and stays at eof(); the error comes with the
    // first read.
    empty->moveFirst();
    QVERIFY(empty->eof());
    QCOMPARE(failureOf([&] { empty->value(0); }), DbErrorCode::NoCurrentRow);
}

// Jumps far ahead and back again on both kinds of recordset. Row i holds the number i, so the
// value read shows at once whether the right row was reached. Valid positions run from 0 to 9499,
// so 9500 is the first one refused.
void TestRecordset::moveToReachesAnyRow() {
    auto db = Database::create(m_path);
    db->createTable(AnaKodTable, anaKodLayout());
    auto table = db->openTable(AnaKodTable);
    // One transaction for all rows; otherwise each of the 9500 would be committed by itself.
    db->beginTransaction();
    for (int i = 0; i < 9500; ++i)
        addRow(*table, {QString::number(i), QStringLiteral("N%1").arg(i)});
    db->commit();
    std::vector<std::unique_ptr<Recordset>> kinds;
    kinds.push_back(db->openTable(AnaKodTable));
    kinds.push_back(db->openSnapshot(AnaKodTable));
    for (auto& recordset : kinds) {
        QCOMPARE(recordset->recordCount(), 9500);
        recordset->moveTo(9000);
        QCOMPARE(recordset->position(), 9000);
        QCOMPARE(recordset->value(1), DbValue(QStringLiteral("N9000")));
        recordset->moveTo(3);
        QCOMPARE(recordset->value(0), DbValue(QStringLiteral("3")));
        QCOMPARE(failureOf([&] { recordset->moveTo(9500); }), DbErrorCode::NoCurrentRow);
        QCOMPARE(failureOf([&] { recordset->moveTo(-1); }), DbErrorCode::NoCurrentRow);
    }
}

void TestRecordset::tooLongWriteIsRefused_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fits");
    const QString fifty(50, QLatin1Char('x'));
    QTest::newRow("51 into 50, new row") << false << 2 << fifty + "y" << false;
    QTest::newRow("51 into 50, edited row") << true << 2 << fifty + "y" << false;
    QTest::newRow("4 into 3") << true << 0 << "1234" << false;
    QTest::newRow("50 into 50") << true << 2 << fifty << true;
    // The limit counts characters and not bytes: 50 of these letters take 100 bytes in UTF-8 and
    // still fit, while 51 in the next row do not.
    QTest::newRow("50 Turkish letters into 50") << false << 2 << QString(50, QChar(0x015F)) << true;
    QTest::newRow("51 Turkish letters into 50") << true << 2 << QString(51, QChar(0x0130)) << false;
    QTest::newRow("1 into 1") << true << 1 << "1" << true;
    QTest::newRow("2 into 1") << false << 1 << "10" << false;
}

// The length is checked by setValue() and not first by update(). A refused value leaves the field
// as it was, and the row stays open for writing, so the update() that follows stores the earlier
// value.
void TestRecordset::tooLongWriteIsRefused() {
    QFETCH(bool, editing);
    QFETCH(int, position);
    QFETCH(QString, value);
    QFETCH(bool, fits);
    auto db = Database::create(m_path);
    db->createTable(
        QStringLiteral("T"),
        {{QStringLiteral("Sec_Kod"), 3}, {QStringLiteral("cek1"), 1}, {QStringLiteral("Ad"), 50}});
    auto recordset = db->openTable(QStringLiteral("T"));
    const std::vector<DbValue> before{text("001"), text("0"), text("ÖNCE")};
    addRow(*recordset, before);
    recordset->moveFirst();
    if (editing)
        recordset->edit();
    else
        recordset->addNew();
    // What the field must still hold after a refusal: the stored value when editing, or a "p" set
    // beforehand in a new row. One letter fits even the column of size 1.
    const DbValue pending = editing ? before[size_t(position)] : DbValue(QStringLiteral("p"));
    if (!editing)
        recordset->setValue(position, pending);
    if (fits) {
        recordset->setValue(position, value);
        QCOMPARE(recordset->value(position), DbValue(value));
    } else {
        QCOMPARE(failureOf([&] { recordset->setValue(position, value); }), DbErrorCode::WriteRefused);
        QCOMPARE(recordset->value(position), pending);
    }
    recordset->update();

    auto stored = db->openSnapshot(QStringLiteral("T"));
    // An edit leaves one row, a new row makes two. In both cases the row written is the last, so
    // moveTo(recordCount() - 1) finds it.
    QCOMPARE(stored->recordCount(), editing ? 1 : 2);
    stored->moveTo(stored->recordCount() - 1);
    QCOMPARE(stored->value(position), fits ? DbValue(value) : pending);
    // Adding a row must not touch the row the recordset stood on.
    if (!editing) {
        stored->moveFirst();
        QCOMPARE(stored->row(), before);
    }
}

// A DbValue without a value is a null, and one holding empty text is not. The null QString passed
// for B counts as text and must come back as "", even though Qt calls it null.
void TestRecordset::nullAndEmptyTextStayApart() {
    auto db = Database::create(m_path);
    db->createTable(QStringLiteral("T"),
                    {{QStringLiteral("A"), 5}, {QStringLiteral("B"), 5}, {QStringLiteral("C"), 5}});
    addRow(*db->openTable(QStringLiteral("T")), {std::nullopt, QString(), QStringLiteral(" ")});
    const std::vector<DbValue> expected{std::nullopt, QStringLiteral(""), QStringLiteral(" ")};
    auto reopened = Database::open(m_path);
    auto table = reopened->openTable(QStringLiteral("T"));
    QCOMPARE(table->row(), expected);
    // Asks for has_value() directly, so the difference does not rest on how two values compare.
    QVERIFY(table->value(1).has_value());
    QVERIFY(!table->value(0).has_value());
    QCOMPARE(reopened->openSnapshot(QStringLiteral("T"))->row(), expected);
    // Swaps the two kinds within one edit, as an update must be able to turn a null into empty
    // text and empty text into a null.
    table->edit();
    table->setValue(0, QStringLiteral(""));
    table->setValue(1, std::nullopt);
    table->update();
    QCOMPARE(reopened->openSnapshot(QStringLiteral("T"))->row(),
             (std::vector<DbValue>{QStringLiteral(""), std::nullopt, QStringLiteral(" ")}));
}

void TestRecordset::textIsStoredAsWritten_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    // Builds the string from bare UTF-16 units. QString::fromUtf16 would take a leading U+FEFF for
    // a byte order mark and drop it, and the rows below depend on it being there.
    const auto units = [](std::initializer_list<char16_t> text) {
        return QString(reinterpret_cast<const QChar*>(std::data(text)), qsizetype(text.size()));
    };
    QTest::newRow("Turkish letters") << QStringLiteral("ŞÜKRÜ IŞIK İĞNE")
                                     << QStringLiteral("ŞÜKRÜ IŞIK İĞNE");
    QTest::newRow("leading U+FEFF") << units({0xFEFF, u'A', u'b'}) << units({0xFEFF, u'A', u'b'});
    QTest::newRow("leading U+FFFE") << units({0xFFFE, u'A', u'b'}) << units({0xFFFE, u'A', u'b'});
    // A proper pair is one character, U+1F600, and must survive as such.
    QTest::newRow("pair outside the BMP") << units({u'x', 0xD83D, 0xDE00}) << units({u'x', 0xD83D, 0xDE00});
    // Only the unpaired unit is replaced; the letter behind it must not be swallowed, so three
    // units stay three.
    QTest::newRow("lone high surrogate before a letter")
        << units({0xD800, u'A', u'B'}) << units({0xFFFD, u'A', u'B'});
    QTest::newRow("lone low surrogate") << units({u'A', 0xDC00, u'B'}) << units({u'A', 0xFFFD, u'B'});
    QTest::newRow("high surrogate at the end") << units({u'A', 0xD800}) << units({u'A', 0xFFFD});
}

// What another program reads from the file is the text written, in UTF-8, whether the row was
// added or edited; a lone surrogate, which UTF-8 cannot hold, becomes U+FFFD alone.
void TestRecordset::textIsStoredAsWritten() {
    QFETCH(QString, written);
    QFETCH(QString, stored);
    auto db = Database::create(m_path);
    db->createTable(QStringLiteral("T"), {{QStringLiteral("Yeni"), 20}, {QStringLiteral("Duzelt"), 20}});
    auto table = db->openTable(QStringLiteral("T"));
    // The first column gets the text through addNew() and the second through edit(), so both ways
    // of writing are tested on one row.
    addRow(*table, {written, QStringLiteral("önce")});
    table->moveFirst();
    table->edit();
    table->setValue(1, written);
    table->update();

    auto reopened = Database::open(m_path);
    QCOMPARE(reopened->openSnapshot(QStringLiteral("T"))->row(), (std::vector<DbValue>{stored, stored}));
    sqlite3_stmt* bytes = nullptr;
    // The cast hands out the bytes as the file holds them, with no conversion on reading.
    // Comparing them with toUtf8() thus also requires the database to be encoded in UTF-8.
    QCOMPARE(sqlite3_prepare_v2(reopened->handle(), "SELECT CAST(Yeni AS BLOB), CAST(Duzelt AS BLOB) FROM T",
                                -1, &bytes, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(bytes), SQLITE_ROW);
    for (int column = 0; column < 2; ++column)
        QCOMPARE(QByteArray(static_cast<const char*>(sqlite3_column_blob(bytes, column)),
                            sqlite3_column_bytes(bytes, column)),
                 stored.toUtf8());
    // The blob pointers end with the statement, so it is finalized after both columns have been
    // copied and compared.
    sqlite3_finalize(bytes);
}

void TestRecordset::editAndCancel() {
    auto db = makeKodTable({QStringLiteral("BİR"), QStringLiteral("İKİ")});
    auto recordset = db->openTable(KodTable);
    recordset->moveNext();
    recordset->edit();
    recordset->setValue(QStringLiteral("sec_ad"), QStringLiteral("ÜÇ"));
    // After a cancel, value() shows the stored text again and not the one typed in.
    recordset->cancelUpdate();
    QVERIFY(!recordset->editing());
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("İKİ")));
    recordset->edit();
    recordset->setValue(1, QStringLiteral("DÖRT"));
    recordset->update();
    // update() after an edit stays on the same row and shows the new value without a further move.
    QCOMPARE(recordset->position(), 1);
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("DÖRT")));
    QCOMPARE(column(*db->openSnapshot(KodTable), 1), (QStringList{"BİR", "DÖRT"}));

    // A row added while the recordset stands on a row leaves it there.
    recordset->moveFirst();
    addRow(*recordset, {QStringLiteral("003"), QStringLiteral("BEŞ")});
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("BİR")));
    QCOMPARE(recordset->recordCount(), 3);
}

void TestRecordset::writesNeedAddNewOrEdit() {
    auto db = makeKodTable({QStringLiteral("BİR")});
    auto recordset = db->openTable(KodTable);
    // On a recordset that can write, a missing addNew() or edit() gives WriteRefused; a read-only
    // one answers NotUpdatable instead.
    QCOMPARE(failureOf([&] { recordset->setValue(1, QStringLiteral("X")); }), DbErrorCode::WriteRefused);
    QCOMPARE(failureOf([&] { recordset->update(); }), DbErrorCode::WriteRefused);
    recordset->addNew();
    // An unknown field is an error of that one call; the new row stays pending and takes a value
    // below.
    QCOMPARE(failureOf([&] { recordset->setValue(2, QStringLiteral("X")); }), DbErrorCode::FieldMissing);
    QCOMPARE(failureOf([&] { recordset->setValue(QStringLiteral("Yok"), QStringLiteral("X")); }),
             DbErrorCode::FieldMissing);
    // Moving away drops the pending row.
    recordset->setValue(1, QStringLiteral("KAYIP"));
    recordset->moveFirst();
    QVERIFY(!recordset->editing());
    QCOMPARE(db->openSnapshot(KodTable)->recordCount(), 1);
}

// The rows fix how keys compare: whole keys, letter case ignored by Turkish rules. There "İ" pairs
// with "i" and "I" with "ı".
void TestRecordset::seek_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected"); // stored position of the row found, -1 for no match
    const QStringList codes{"001", "002", "003"};
    QTest::newRow("hit") << codes << "002" << 1;
    QTest::newRow("miss") << codes << "004" << -1;
    QTest::newRow("empty key") << codes << "" << -1;
    QTest::newRow("letter case") << QStringList{"abc", "Xyz"} << "XYZ" << 1;
    QTest::newRow("dotted i matches İ") << QStringList{"ankara", "istanbul"} << "İSTANBUL" << 1;
    QTest::newRow("İ matches dotted i") << QStringList{"İZMİR"} << "izmir" << 0;
    QTest::newRow("dotless ı matches I") << QStringList{"IĞDIR"} << "ığdır" << 0;
    // Folding by English rules would match here. By the Turkish ones the capital "I" belongs to
    // the dotless letter, so the key is not found.
    QTest::newRow("I does not match dotted i") << QStringList{"isparta"} << "ISPARTA" << -1;
    QTest::newRow("other Turkish letters") << QStringList{"x", "çağ şöğüt"} << "ÇAĞ ŞÖĞÜT" << 1;
    // Three keys are equal to "a", at the positions 1, 2 and 3; the one stored first wins.
    QTest::newRow("first of equal keys") << QStringList{"b", "a", "A", "a"} << "a" << 1;
    QTest::newRow("prefix is no match") << QStringList{"0010"} << "001" << -1;
}

// Sira holds the stored position of each row, so the test can tell which of several equal keys was
// found. The expected row number is then simply compared with that field.
void TestRecordset::seek() {
    QFETCH(QStringList, stored);
    QFETCH(QString, key);
    QFETCH(int, expected);
    auto db = Database::create(m_path);
    db->createTable(QStringLiteral("T"), {{QStringLiteral("Sec_Kod"), 20}, {QStringLiteral("Sira"), 3}});
    db->createIndex(QStringLiteral("T"), SecKodIndex, QStringLiteral("Sec_Kod"));
    auto writer = db->openTable(QStringLiteral("T"));
    for (int i = 0; i < stored.size(); ++i)
        addRow(*writer, {stored[i], QString::number(i)});
    auto recordset = db->openTable(QStringLiteral("T"));
    // The index is asked for in lower case, so its name must ignore letter case as well.
    recordset->setIndex(QStringLiteral("sec_kod"));
    recordset->seek(key);
    QCOMPARE(recordset->noMatch(), expected < 0);
    // A failed seek leaves no current row, so a caller that forgets noMatch() gets an error and
    // not the values of some other row.
    if (expected < 0) {
        QVERIFY(recordset->eof());
        QCOMPARE(failureOf([&] { recordset->value(0); }), DbErrorCode::NoCurrentRow);
    } else {
        QCOMPARE(recordset->value(QStringLiteral("Sira")), DbValue(QString::number(expected)));
    }
}

// With no index set, the rows come as stored; setIndex() changes the order of the walk and not
// just what seek() uses.
void TestRecordset::seekWalksInIndexOrder() {
    auto db = Database::create(m_path);
    db->createTable(KodTable, kodLayout());
    db->createIndex(KodTable, SecKodIndex, QStringLiteral("Sec_Kod"));
    auto recordset = db->openTable(KodTable);
    for (const char* code : {"003", "001", "010", "002"})
        addRow(*recordset, {QString::fromLatin1(code), QStringLiteral("AD")});
    addRow(*recordset, {std::nullopt, QStringLiteral("BOŞ")});
    QCOMPARE(column(*recordset, 0), (QStringList{"003", "001", "010", "002", "<null>"}));
    recordset->setIndex(SecKodIndex);
    // The walk just before ended at eof(), so setIndex() must have gone back to the first row.
    QCOMPARE(recordset->position(), 0);
    // The row without a code is not left out; nulls come before all texts.
    QCOMPARE(column(*recordset, 0), (QStringList{"<null>", "001", "002", "003", "010"}));
    // A row added through an indexed recordset takes its place in index order.
    addRow(*recordset, {QStringLiteral("005"), QStringLiteral("AD")});
    QCOMPARE(column(*recordset, 0), (QStringList{"<null>", "001", "002", "003", "005", "010"}));
    recordset->seek(QStringLiteral("005"));
    QVERIFY(!recordset->noMatch());
    recordset->edit();
    // The new key moves the row from its place between "003" and "010" to one before "001". The
    // recordset goes with it: it still stands on the edited row, and moveNext() continues from the
    // new place, to "001".
    recordset->setValue(0, QStringLiteral("000"));
    recordset->update();
    QCOMPARE(recordset->value(0), DbValue(QStringLiteral("000")));
    recordset->moveNext();
    QCOMPARE(recordset->value(0), DbValue(QStringLiteral("001")));
    QCOMPARE(column(*recordset, 0), (QStringList{"<null>", "000", "001", "002", "003", "010"}));
}

// seek() without a chosen index fails instead of searching the rows one by one. Sec_Ad is a column
// but no index has that name, and a snapshot refuses even an index that its table has.
void TestRecordset::seekNeedsAnIndex() {
    auto db = makeKodTable({QStringLiteral("BİR")});
    auto table = db->openTable(KodTable);
    QCOMPARE(failureOf([&] { table->seek(QStringLiteral("001")); }), DbErrorCode::IndexMissing);
    QCOMPARE(failureOf([&] { table->setIndex(QStringLiteral("Sec_Ad")); }), DbErrorCode::IndexMissing);
    auto snapshot = db->openSnapshot(KodTable);
    QCOMPARE(failureOf([&] { snapshot->setIndex(SecKodIndex); }), DbErrorCode::IndexMissing);
}

void TestRecordset::seekSeesRowsAddedLater() {
    auto db = makeKodTable({QStringLiteral("BİR")});
    auto recordset = db->openTable(KodTable);
    recordset->setIndex(SecKodIndex);
    // Another window's connection registers a form type while this recordset stays open.
    {
        // Writes through a connection of its own and lets go of it, so the open recordset learns
        // of the row from the file alone.
        auto other = Database::open(m_path);
        addRow(*other->openTable(KodTable), {QStringLiteral("002"), QStringLiteral("İKİ")});
    }
    recordset->seek(QStringLiteral("002"));
    QVERIFY(!recordset->noMatch());
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("İKİ")));
    // The count follows as well, although the recordset was opened when there was one row.
    QCOMPARE(recordset->recordCount(), 2);
    // ... and one made through another recordset of the same connection.
    addRow(*db->openTable(KodTable), {QStringLiteral("003"), QStringLiteral("ÜÇ")});
    recordset->seek(QStringLiteral("003"));
    QVERIFY(!recordset->noMatch());
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("ÜÇ")));
}

void TestRecordset::tableRecordsetFollowsOtherConnections() {
    auto db = makeKodTable({QStringLiteral("BİR"), QStringLiteral("İKİ")});
    auto recordset = db->openTable(KodTable);
    recordset->setIndex(SecKodIndex);
    recordset->seek(QStringLiteral("001"));
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("BİR")));
    auto other = Database::open(m_path);
    auto otherTable = other->openTable(KodTable);
    // Needs no move first, as a newly opened table stands on its first row, here "001".
    otherTable->edit();
    otherTable->setValue(1, QStringLiteral("YENİ"));
    otherTable->update();
    // Seeking the same key again must read the row anew and not give back the value read before.
    recordset->seek(QStringLiteral("001"));
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("YENİ")));

    other->deleteTable(KodTable);
    // The new table has the same name but no index, since the old one went with its table. The
    // open recordset must carry on all the same: "002" is gone and "009" is found.
    other->createTable(KodTable, kodLayout());
    addRow(*other->openTable(KodTable), {QStringLiteral("009"), QStringLiteral("DOKUZ")});
    recordset->seek(QStringLiteral("002"));
    QVERIFY(recordset->noMatch());
    recordset->seek(QStringLiteral("009"));
    QVERIFY(!recordset->noMatch());
    QCOMPARE(recordset->value(1), DbValue(QStringLiteral("DOKUZ")));
    recordset->moveFirst();
    QCOMPARE(recordset->recordCount(), 1);
}

// The recordset counts its own uncommitted row at once. After the rollback, which is made on the
// Database and not on the recordset, it must drop that row again.
void TestRecordset::rollbackTakesBackRowsAddedInIt() {
    auto db = makeKodTable({QStringLiteral("BİR")});
    auto recordset = db->openTable(KodTable);
    db->beginTransaction();
    addRow(*recordset, {QStringLiteral("002"), QStringLiteral("İKİ")});
    QCOMPARE(recordset->recordCount(), 2);
    db->rollback();
    QCOMPARE(column(*recordset, 0), QStringList{"001"});
    QCOMPARE(recordset->recordCount(), 1);
}

// Searching compares whole values, ignoring letter case by Turkish rules, and treats nothing in
// them as SQL or as a pattern. Each case runs for a table and for a snapshot, as both must give
// the same answer. The codes count the names in the test below: ELMA is "001", ARMUT "002".
void TestRecordset::findFirstComparesTheValue_data() {
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expectedCode"); // empty: no match
    for (bool snapshot : {false, true}) {
        const char* kind = snapshot ? "snapshot: " : "table: ";
        // Starts a row with its first column already filled in, so each call below adds the value
        // and the expected code.
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow((QByteArray(kind) + name).constData()) << snapshot;
        };
        row("plain") << "ARMUT"
                     << "002";
        row("letter case") << "armut"
                           << "002";
        row("Turkish i") << "zeytin"
                         << "003";
        row("apostrophe") << "O'NEİL"
                          << "004";
        row("lone apostrophe") << "'"
                               << "";
        row("double quote") << "\"A\""
                            << "005";
        row("percent is no wildcard") << "100%"
                                      << "006";
        // As a wildcard this would match the first row; as plain text it equals none of the names.
        row("percent alone") << "%"
                             << "";
        // As a pattern this would find "AxB", the tenth name.
        row("underscore is no wildcard") << "A_B"
                                         << "";
        // Pasted into a statement, this would be true for every row. The name "x" is in the table,
        // so a value cut off at the apostrophe would be found too.
        row("always-true criterion") << "x' OR '1'='1"
                                     << "";
        // The same text is also stored as the seventh name, so it has to be found as a value while
        // the table stays in place.
        row("statement injection") << "'; DROP TABLE Kod_001; --"
                                   << "007";
        // ELMA is stored twice, as "001" and "008".
        row("first of two") << "ELMA"
                            << "001";
        row("miss") << "KİRAZ"
                    << "";
        row("leading U+FEFF is a character") << QString(QChar(0xFEFF)) + "ARMUT"
                                             << "";
        row("empty text") << ""
                          << "";
    }
}

void TestRecordset::findFirstComparesTheValue() {
    QFETCH(bool, snapshot);
    QFETCH(QString, value);
    QFETCH(QString, expectedCode);
    auto db = makeKodTable({"ELMA", "ARMUT", "ZEYTİN", "O'NEİL", "\"A\"", "100%", "'; DROP TABLE Kod_001; --",
                            "ELMA", "100 adet", "AxB", "x"});
    auto recordset = snapshot ? db->openSnapshot(KodTable) : db->openTable(KodTable);
    recordset->moveFirst();
    recordset->findFirst(QStringLiteral("SEC_AD"), value);
    QCOMPARE(recordset->noMatch(), expectedCode.isEmpty());
    if (!expectedCode.isEmpty())
        QCOMPARE(recordset->value(0), DbValue(expectedCode));
    // No search may have changed the table: it still exists and holds all 11 rows.
    QVERIFY(db->hasTable(KodTable));
    QCOMPARE(db->openTable(KodTable)->recordCount(), 11);
    QCOMPARE(failureOf([&] { recordset->findFirst(QStringLiteral("Yok"), value); }),
             DbErrorCode::FieldMissing);
}

// The snapshot was complete when it was opened. Later rows, edits and even the deletion of the
// table do not reach it, and findFirst() searches the copy too, so the changed name is not found.
void TestRecordset::snapshotKeepsWhatItCopied() {
    auto db = makeKodTable({QStringLiteral("BİR"), QStringLiteral("İKİ")});
    auto snapshot = db->openSnapshot(KodTable);
    auto table = db->openTable(KodTable);
    addRow(*table, {QStringLiteral("003"), QStringLiteral("ÜÇ")});
    table->moveFirst();
    table->edit();
    table->setValue(1, QStringLiteral("DEĞİŞTİ"));
    table->update();
    QCOMPARE(snapshot->recordCount(), 2);
    QCOMPARE(column(*snapshot, 1), (QStringList{"BİR", "İKİ"}));
    snapshot->findFirst(QStringLiteral("Sec_Ad"), QStringLiteral("DEĞİŞTİ"));
    QVERIFY(snapshot->noMatch());
    db->deleteTable(KodTable);
    QCOMPARE(column(*snapshot, 0), (QStringList{"001", "002"}));
}

void TestRecordset::readOnlyRecordsetsRefuseWrites() {
    auto db = makeKodTable({QStringLiteral("BİR")});
    std::vector<std::unique_ptr<Recordset>> readOnly;
    readOnly.push_back(db->openSnapshot(KodTable));
    // The filter ignores letter case, so "bir" selects "BİR" and both recordsets hold one row.
    readOnly.push_back(db->openFiltered(KodTable, QStringLiteral("Sec_Ad"), QStringLiteral("bir")));
    for (auto& recordset : readOnly) {
        QCOMPARE(recordset->recordCount(), 1);
        QCOMPARE(failureOf([&] { recordset->addNew(); }), DbErrorCode::NotUpdatable);
        QCOMPARE(failureOf([&] { recordset->edit(); }), DbErrorCode::NotUpdatable);
        // addNew() and edit() have failed before this, yet the answer is still NotUpdatable and
        // not the WriteRefused that a table gives for a missing edit().
        QCOMPARE(failureOf([&] { recordset->setValue(0, QStringLiteral("X")); }), DbErrorCode::NotUpdatable);
        QCOMPARE(failureOf([&] { recordset->update(); }), DbErrorCode::NotUpdatable);
        QVERIFY(!recordset->editing());
    }
    QCOMPARE(column(*db->openTable(KodTable), 1), QStringList{"BİR"});
}

void TestRecordset::filteredRows_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expectedTc");
    // Students 1 and 3 have the same school in different letter case. Student 4 has just
    // "ATATÜRK", which shows that the beginning of a value is not enough.
    QTest::newRow("equal value") << "Okul"
                                 << "ATATÜRK LİSESİ" << QStringList{"1", "3"};
    QTest::newRow("Turkish letter case") << "okul"
                                         << "atatürk lisesi" << QStringList{"1", "3"};
    QTest::newRow("apostrophe in value") << "Okul"
                                         << "AYŞE'NİN OKULU" << QStringList{"2"};
    QTest::newRow("quote trick selects nothing") << "Okul"
                                                 << "x' OR '1'='1" << QStringList{};
    // A name with a blank works only if it is quoted in the SQL.
    QTest::newRow("column with a blank") << "Kapama 1"
                                         << "1" << QStringList{"2", "3"};
    // Student 4 has an empty Salon and student 3 a null one; an empty value selects the first and
    // not the second.
    QTest::newRow("empty value") << "Salon"
                                 << "" << QStringList{"4"};
    QTest::newRow("no such value") << "Okul"
                                   << "YOK" << QStringList{};
}

void TestRecordset::filteredRows() {
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QStringList, expectedTc);
    auto db = Database::create(m_path);
    db->createTable(AnaKodTable, anaKodLayout());
    auto table = db->openTable(AnaKodTable);
    // The layout has 45 columns, so the three that matter are looked up by name. TC is at position
    // 0.
    const int okul = table->fieldPosition(QStringLiteral("Okul"));
    const int kapama = table->fieldPosition(QStringLiteral("Kapama 1"));
    const int salon = table->fieldPosition(QStringLiteral("Salon"));
    struct Student {
        const char* tc;
        const char* okul;
        const char* kapama;
        DbValue salon;
    };
    for (const Student& s :
         {Student{"1", "ATATÜRK LİSESİ", " ", text("A")}, Student{"2", "AYŞE'NİN OKULU", "1", text("B")},
          Student{"3", "Atatürk Lisesi", "1", std::nullopt}, Student{"4", "ATATÜRK", " ", text("")}}) {
        table->addNew();
        table->setValue(0, QString::fromUtf8(s.tc));
        table->setValue(okul, QString::fromUtf8(s.okul));
        table->setValue(kapama, QString::fromUtf8(s.kapama));
        table->setValue(salon, s.salon);
        table->update();
    }
    auto filtered = db->openFiltered(QStringLiteral("anakod"), column, value);
    // Filtering narrows the rows and not the columns.
    QCOMPARE(filtered->fieldCount(), 45);
    QCOMPARE(filtered->recordCount(), int(expectedTc.size()));
    QStringList tc;
    for (filtered->moveFirst(); !filtered->eof(); filtered->moveNext())
        tc << *filtered->value(QStringLiteral("TC"));
    QCOMPARE(tc, expectedTc);
    // All four students are still there, whatever the value contained.
    QCOMPARE(db->openTable(AnaKodTable)->recordCount(), 4);
}

// The column name becomes part of the SQL and cannot be bound like a value, so it must be checked
// against the columns of the table.
void TestRecordset::filteredChecksTheColumn_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown column") << "AnaKod"
                                    << "Sınıf" << int(DbErrorCode::FieldMissing);
    // Without a check, SQLite may take an unknown name in double quotes for a piece of text and
    // report no error at all.
    QTest::newRow("column text with SQL") << "AnaKod"
                                          << "Okul\" OR 1=1 --" << int(DbErrorCode::FieldMissing);
    // SQLite understands rowid in any ordinary table, although no layout declares it, so the check
    // has to go by the declared columns.
    QTest::newRow("rowid is no column") << "AnaKod"
                                        << "rowid" << int(DbErrorCode::FieldMissing);
    QTest::newRow("empty column") << "AnaKod"
                                  << "" << int(DbErrorCode::FieldMissing);
    QTest::newRow("missing table") << "Ogrenci"
                                   << "Okul" << int(DbErrorCode::TableMissing);
}

void TestRecordset::filteredChecksTheColumn() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, code);
    auto db = Database::create(m_path);
    db->createTable(AnaKodTable, anaKodLayout());
    QCOMPARE(int(failureOf([&] { db->openFiltered(table, column, QStringLiteral("1")); })), code);
}

// Recordsets opened before the table was deleted must say TableMissing, and not look like empty
// ones. This holds for the filtered one too, which unlike a snapshot still depends on its table.
void TestRecordset::deletedTableFailsCleanly() {
    auto db = makeKodTable({QStringLiteral("BİR"), QStringLiteral("İKİ")});
    auto recordset = db->openTable(KodTable);
    auto filtered = db->openFiltered(KodTable, QStringLiteral("Sec_Ad"), QStringLiteral("İKİ"));
    db->deleteTable(KodTable);
    QCOMPARE(failureOf([&] { recordset->value(0); }), DbErrorCode::TableMissing);
    QCOMPARE(failureOf([&] { filtered->value(0); }), DbErrorCode::TableMissing);
    // Starting and filling a row does not need the table yet; the error comes with update().
    recordset->addNew();
    recordset->setValue(0, QStringLiteral("003"));
    QCOMPARE(failureOf([&] { recordset->update(); }), DbErrorCode::TableMissing);
    QCOMPARE(failureOf([&] { recordset->moveFirst(); }), DbErrorCode::TableMissing);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the class with Q_OBJECT is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestRecordset)
#include "test_recordset.moc"
