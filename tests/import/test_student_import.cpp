/*
 * Checks how the rows of an .xls sheet become AnaKod records. Most tests fill the choices of a
 * Fixture, build a sheet in memory with BiffBuilder or open one from the test data, run the import
 * into a fresh database and compare what storedRows reads back. The cover flag and the right
 * alignment are also tested directly, without a database. The last tests cover the store itself: a
 * refused row, a rebuild that fails before or at the commit, and whole tables compared with
 * recorded JSON.
 */
#include "../store/FailureOf.h"
#include "AnaKodTable.h"
#include "BarcodeText.h"
#include "BiffBuilder.h"
#include "DbError.h"
#include "StudentImport.h"
#include "TableLayouts.h"
#include "Workbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace brelunda;

namespace {

// TEST_DATA_DIR has to expand to a string literal, because it is joined with "/" at compile time.
// The name is read as Latin-1, so fixture names should stay ASCII.
QString fixture(const char* name) {
    return QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(name);
}

// One AnaKod row as stored, by column name; Null shows as "<null>".
using StoredRow = QMap<QString, QString>;

// The map sorts by column name, so comparing two rows ignores the order of the columns. Rows keep
// the order the snapshot gives them. Null and a single blank stay distinct, which photoKey and
// everyColumnStartsBlank rely on.
std::vector<StoredRow> storedRows(Database& db) {
    std::vector<StoredRow> out;
    auto rs = db.openSnapshot(AnaKodTable);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        StoredRow row;
        for (int f = 0; f < rs->fieldCount(); ++f)
            row[rs->fieldName(f)] = rs->value(f).value_or(QStringLiteral("<null>"));
        out.push_back(row);
    }
    return out;
}

// Every AnaKod row in table order, as JSON: {"columns": [names], "rows": [[text or null]]}.
QJsonObject storedRowsAsJson(Database& db) {
    // The column names go into an array in table order, so a recorded file also notices a moved or
    // renamed column, which storedRows would partly hide.
    QJsonArray columns, rows;
    auto rs = db.openSnapshot(AnaKodTable);
    for (int f = 0; f < rs->fieldCount(); ++f)
        columns.append(rs->fieldName(f));
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        QJsonArray row;
        for (int f = 0; f < rs->fieldCount(); ++f) {
            // A value that is not there becomes JSON null through the default QJsonValue and so
            // cannot be mistaken for a stored text.
            const DbValue v = rs->value(f);
            row.append(v ? QJsonValue(*v) : QJsonValue());
        }
        rows.append(row);
    }
    return {{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}};
}

// A new database in a folder of its own, with the state and choices for one import. Members are
// destroyed in reverse order, so the database pointer goes before the folder that holds its file;
// keep dir declared first.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    ImportChoices choices;

    Fixture() {
        db = Database::create(dir.filePath(QStringLiteral("brelunda.mdb")));
        CreateAnaKodTable(*db, AnaKodTable);
    }
    // Places `kind` as a coding field in window `window` after the text rows.
    void codingRow(int row, int kind, const Cell& window) {
        // The row is used exactly as given, so the caller has to pass one above TextFieldCount.
        // Column 0 takes the field kind and column 2 the window number.
        state->FieldTable[row][0] = Cell(kind);
        state->FieldTable[row][2] = window;
    }
    // Adds to whatever the table already holds: it neither rebuilds the table nor opens a
    // transaction. Only the stored count comes back; a test that needs the refused count calls
    // StudentImport itself, as refusedRowIsSkipped does.
    int import(const Workbook& sheet) {
        auto students = db->openTable(AnaKodTable);
        return StudentImport(choices, *state).run(sheet, *students).stored;
    }
    // The workbook is a temporary that lives until the whole return expression is done, long
    // enough for the import that reads it by reference.
    int import(const BiffBuilder& b) { return import(*Workbook::fromBytes(b.file())); }
    // Stores a list with these names in Ad.
    void fill(const QStringList& names) {
        // Writes straight to the table and sets Ad alone, so these rows stand for a list that was
        // there before an import.
        auto students = db->openTable(AnaKodTable);
        for (const QString& name : names) {
            students->addNew();
            students->setValue(QStringLiteral("Ad"), name);
            students->update();
        }
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its rows. No members are shared; every test makes the Fixture it needs.
class TestStudentImport : public QObject {
    Q_OBJECT
private slots:
    void coverFlags_data();
    void coverFlags();
    void rightAlignment_data();
    void rightAlignment();
    void rightAlignmentInTheImport();
    void endsAtTheFirstEmptyRow();
    void everyColumnStartsBlank();
    void refusedWritesAreSkipped();
    void laterWritesWin();
    void longTextsAreNotTakenFromTheirNeighbours();
    void photoKey();
    void barcode();
    void producersGiveIdenticalRows();
    void refusedRowIsSkipped();
    void failedStoreKeepsTheOldList_data();
    void failedStoreKeepsTheOldList();
    void fixturesGiveTheirRecordedRows_data();
    void fixturesGiveTheirRecordedRows();
};

void TestStudentImport::coverFlags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flag");
    // The whole text has to match and case counts: "x" sets the flag while "X" does not, and "E"
    // does while "e" does not.
    for (const char* set : {"A", "1", "E", "x"})
        QTest::newRow(set) << set << "1";
    // A blank on either side or a second letter is enough to leave the flag unset, and unset is
    // stored as one blank, not as an empty text.
    for (const char* unset : {"a", "e", "X", "Evet", "1 ", " 1", " ", "AA"})
        QTest::newRow(unset) << unset << " ";
}

void TestStudentImport::coverFlags() {
    QFETCH(QString, text);
    QFETCH(QString, flag);
    QCOMPARE(coverFlag(text), flag);
}

void TestStudentImport::rightAlignment_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("field");
    // The padding fills up to the window's length: "123" in a window of 5 gets 5 - 3 = 2
    // characters. They are zeros where the charset holds digits and blanks where it holds letters
    // only.
    QTest::newRow("digits window") << "123" << false << "00123"
                                   << "Numara";
    QTest::newRow("letters window") << "123" << false << "  123"
                                    << "Ad";
    // A text longer than its window is passed on whole, never cut to the window's length.
    QTest::newRow("longer than the window") << "123456" << false << "123456"
                                            << "Numara";
    QTest::newRow("as long as the window") << "12345" << false << "12345"
                                           << "Numara";
    // TC stands in row 1, which TextFieldCount = 1 makes a text row, so it has no window to be
    // aligned to.
    QTest::newRow("text field only") << "123" << false << "123"
                                     << "TC";
    // Soyad is placed twice, in window 3 of length 5 and then in window 5 of length 7. The later
    // row gives 7 - 3 = 4 zeros; the earlier one would have given "00123".
    QTest::newRow("two coding rows: the later decides") << "123" << false << "0000123"
                                                        << "Soyad";
    // The cell counts as empty, so its blank is not filled up to "0000 ", which would look like a
    // number.
    QTest::newRow("empty cell stays a blank") << " " << true << " "
                                              << "Numara";
    QTest::newRow("no window number") << "123" << false << "123"
                                      << "Cins";
    QTest::newRow("window above 500") << "123" << false << "123"
                                      << "Kate1";
    QTest::newRow("not placed at all") << "123" << false << "123"
                                       << "Okul";
}

void TestStudentImport::rightAlignment() {
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QFETCH(QString, expected);
    QFETCH(QString, field);
    // release() leaves the object without an owner until the next line takes it back, so nothing
    // that can throw or return may be put between the two lines.
    RunState& s = *std::make_unique<RunState>().release();
    std::unique_ptr<RunState> owner(&s);
    s.TextFieldCount = 1;
    s.FieldTable[1][0] = Cell(fieldKindOf(QStringLiteral("TC")));
    // Coding rows begin right after the text rows, at TextFieldCount + 1.
    const int coding = 2;
    auto row = [&](int r, const char* name, const Cell& window) {
        s.FieldTable[r][0] = Cell(fieldKindOf(QString::fromLatin1(name)));
        s.FieldTable[r][2] = window;
    };
    row(coding, "Numara", Cell(3));
    row(coding + 1, "Ad", Cell(4));
    row(coding + 2, "Soyad", Cell(3));
    row(coding + 3, "Soyad", Cell(5));
    row(coding + 4, "Cins", Cell());
    row(coding + 5, "Kate1", Cell(501));
    // Window lengths are kept as text. The charset of window 5 starts with a blank and still leads
    // to zeros, so a digit anywhere in the set is what matters here, not its first character.
    s.WindowLength[3] = QStringLiteral("5");
    s.WindowCharset[3] = QStringLiteral("0123456789");
    s.WindowLength[4] = QStringLiteral("5");
    s.WindowCharset[4] = QStringLiteral("ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ");
    s.WindowLength[5] = QStringLiteral("7");
    s.WindowCharset[5] = QStringLiteral(" 0123456789");
    QCOMPARE(rightAligned(text, empty, fieldKindOf(field), s), expected);
}

void TestStudentImport::rightAlignmentInTheImport() {
    Fixture f;
    // With no text rows, the coding rows start at row 1 of FieldTable.
    f.state->TextFieldCount = 0;
    f.codingRow(1, fieldKindOf(QStringLiteral("Numara")), Cell(1));
    f.codingRow(2, fieldKindOf(QStringLiteral("Okul")), Cell(1));
    f.state->WindowLength[1] = QStringLiteral("5");
    f.state->WindowCharset[1] = QStringLiteral("0123456789");
    f.choices.mapping[0] = {QStringLiteral("Numara"), true};
    f.choices.mapping[1] = {QStringLiteral("Ad"), false};
    // Okul sits in the same window of 5 as Numara and asks for alignment too, so padding would
    // make its 7 into "00007". The flag has no effect from mapping row 20 on.
    f.choices.mapping[20] = {QStringLiteral("Okul"), true};
    // A cover field goes through the flag conversion: the "x" in the sheet is stored as "1".
    f.choices.mapping[2] = {QStringLiteral("Kapama 1"), true};
    BiffBuilder b;
    for (int c = 0; c <= 20; ++c)
        b.text(0, c, QStringLiteral("S%1").arg(c));
    b.number(1, 0, 123);
    b.text(1, 1, QStringLiteral("Ali"));
    b.number(1, 20, 7);
    b.text(1, 2, QStringLiteral("x"));
    // The second student has a name but no number, which puts the empty-cell case through the
    // whole import.
    b.text(2, 1, QStringLiteral("Veli"));
    QCOMPARE(f.import(b), 2);
    const auto rows = storedRows(*f.db);
    QCOMPARE(rows[0]["Numara"], QStringLiteral("00123"));
    QCOMPARE(rows[0]["Okul"], QStringLiteral("7")); // rows 20..30 have no right-align box
    QCOMPARE(rows[0]["Kapama 1"], QStringLiteral("1"));
    QCOMPARE(rows[1]["Numara"], QStringLiteral(" ")); // an empty cell is not padded
}

void TestStudentImport::endsAtTheFirstEmptyRow() {
    Fixture f;
    f.choices.mapping[0].target = QStringLiteral("Ad");
    // Sheet row 3 has no cell at all, so the import stops there and the name in row 4 is not
    // reached: two students, from rows 1 and 2.
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Ad"));
    b.text(1, 0, QStringLiteral("Ali"));
    b.number(2, 40, 1); // only a cell beyond the 31st column: still a student
    b.text(4, 0, QStringLiteral("Gizli"));
    QCOMPARE(f.import(b), 2);
    const auto rows = storedRows(*f.db);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0]["Ad"], QStringLiteral("Ali"));
    QCOMPARE(rows[1]["Ad"], QStringLiteral(" "));

    // An empty row directly below the header ends the import before anything is stored, even
    // though a name follows.
    Fixture first;
    BiffBuilder emptyFirst;
    emptyFirst.text(0, 0, QStringLiteral("Ad"));
    emptyFirst.text(2, 0, QStringLiteral("Ali"));
    QCOMPARE(first.import(emptyFirst), 0);
    QVERIFY(storedRows(*first.db).empty());
}

void TestStudentImport::everyColumnStartsBlank() {
    Fixture f;
    f.choices.mapping[0].target = QStringLiteral("Ad");
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Ad"));
    b.text(1, 0, QStringLiteral("Ali"));
    f.import(b);
    const StoredRow row = storedRows(*f.db).at(0);
    // Pins the number of columns, so that the loop below cannot pass on a row that has lost some.
    QCOMPARE(row.size(), 45);
    for (auto it = row.begin(); it != row.end(); ++it)
        QCOMPARE(it.value(), it.key() == QLatin1String("Ad") ? QStringLiteral("Ali") : QStringLiteral(" "));
}

void TestStudentImport::refusedWritesAreSkipped() {
    Fixture f;
    f.choices.mapping[0].target = QStringLiteral("Ad");
    f.choices.mapping[1].target = QStringLiteral("Adres");
    f.choices.mapping[2].target = QStringLiteral("Kapama1"); // no such column: skipped
    f.choices.mapping[3].target = QStringLiteral("Soyad");
    f.choices.mapping[4].target = QStringLiteral("Soyad");
    BiffBuilder b;
    for (int c = 0; c < 5; ++c)
        b.text(0, c, QStringLiteral("S%1").arg(c));
    // 51 characters are too many for Ad and Soyad but fit Adres. A refused value costs only its
    // own field: the row is still stored and counted, and Ad keeps the blank it started with.
    const QString long51(51, u'ş');
    b.text(1, 0, long51);
    b.text(1, 1, long51);
    b.text(1, 2, QStringLiteral("A"));
    b.text(1, 3, QStringLiteral("Kaya"));
    b.text(1, 4, long51); // refused: the earlier column's value stays
    QCOMPARE(f.import(b), 1);
    const StoredRow row = storedRows(*f.db).at(0);
    QCOMPARE(row["Ad"], QStringLiteral(" "));
    QCOMPARE(row["Adres"], long51);
    QCOMPARE(row["Soyad"], QStringLiteral("Kaya"));
}

void TestStudentImport::laterWritesWin() {
    Fixture f;
    f.choices.mapping[0].target = QStringLiteral("Ad");
    f.choices.mapping[1].target = QStringLiteral("Ad");
    // Barkod is filled twice, first from the mapped column and then from the barcode, which is
    // written last. The name "kod" finds the header "Kod" because case is ignored.
    f.choices.mapping[2].target = QStringLiteral("Barkod");
    f.choices.barcodeColumn = QStringLiteral("kod");
    f.choices.barcodeTarget = QStringLiteral("Barkod");
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Ad1"));
    b.text(0, 1, QStringLiteral("Ad2"));
    b.text(0, 2, QStringLiteral("Kod"));
    b.text(1, 0, QStringLiteral("ilk"));
    b.text(1, 1, QStringLiteral("son"));
    b.text(1, 2, QStringLiteral("abc"));
    b.text(2, 0, QStringLiteral("ilk"));
    b.text(2, 2, QStringLiteral("Ayşe"));
    f.import(b);
    const auto rows = storedRows(*f.db);
    QCOMPARE(rows[0]["Ad"], QStringLiteral("son"));
    // The check character follows Code 128 set B: 104 + 1*65 + 2*66 + 3*67 = 502, and 502 mod 103
    // = 90, which is printed as character 90 + 32, "z".
    QCOMPARE(rows[0]["Barkod"], QStringLiteral("ÌabczÎ"));
    QCOMPARE(rows[1]["Ad"], QStringLiteral(" ")); // the later column's empty cell wins too
    // A Turkish letter gives no barcode: the mapped value stays.
    QCOMPARE(rows[1]["Barkod"], QStringLiteral("Ayşe"));
}

void TestStudentImport::longTextsAreNotTakenFromTheirNeighbours() {
    Fixture f;
    // The index into mapping is the sheet's column, so column 0 goes to Ad, column 1 to Adres and
    // so on.
    for (int k = 0; k < 4; ++k)
        f.choices.mapping[k].target = QStringList({"Ad", "Adres", "Soyad", "eposta"})[k];
    QCOMPARE(f.import(*Workbook::open(fixture("long_text.xls"))), 2);
    const auto rows = storedRows(*f.db);
    QCOMPARE(rows[0]["Ad"], QStringLiteral("Ali"));
    QCOMPARE(rows[0]["Adres"], QStringLiteral(" ")); // 320 characters do not fit
    QCOMPARE(rows[0]["Soyad"], QStringLiteral("Kaya"));
    QCOMPARE(rows[0]["eposta"], QStringLiteral(" "));
    QCOMPARE(rows[1]["Adres"], QString(255, u'x'));
    QCOMPARE(rows[1]["Soyad"], QStringLiteral("Demir"));
}

void TestStudentImport::photoKey() {
    Fixture f;
    // "RESİM" has to find the header "Resim", so the match must pair the Turkish İ with i.
    f.choices.photoColumn = QStringLiteral("RESİM");
    f.choices.photoTarget = QStringLiteral("rezerve1");
    f.choices.mapping[1].target = QStringLiteral("Ad");
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Resim"));
    b.text(0, 1, QStringLiteral("Ad"));
    b.number(1, 0, 123);
    b.text(1, 1, QStringLiteral("Ali"));
    b.text(2, 0, QStringLiteral(" 0042.jpg"));
    b.text(2, 1, QStringLiteral("Veli"));
    b.text(3, 1, QStringLiteral("Deniz"));
    f.import(b);
    const auto rows = storedRows(*f.db);
    QCOMPARE(rows[0]["rezerve1"], QStringLiteral("123"));
    // The key is kept as the cell shows it, with its leading blank, its zeros and the file
    // extension.
    QCOMPARE(rows[1]["rezerve1"], QStringLiteral(" 0042.jpg"));
    // Without a photo cell the target ends up Null, unlike a mapped field, whose empty cell gives
    // a blank.
    QCOMPARE(rows[2]["rezerve1"], QStringLiteral("<null>"));
}

void TestStudentImport::barcode() {
    Fixture f;
    f.choices.barcodeColumn = QStringLiteral("Kod");
    f.choices.barcodeTarget = QStringLiteral("Barkod");
    BiffBuilder b;
    b.text(0, 0, QStringLiteral("Kod"));
    // The number 100 and the text "100" must lead to the same barcode, since both cells show the
    // same text.
    b.number(1, 0, 100);
    b.text(2, 0, QStringLiteral("100"));
    // A barcode is three characters longer than its text: start, check and stop. 47 digits make
    // 50, which Barkod takes; 48 make 51, which it refuses.
    b.text(3, 0, QString(47, u'7'));
    b.text(4, 0, QString(48, u'8'));
    b.text(5, 0, QStringLiteral(" a"));
    // The cell in column 1 keeps this row from being empty, so a student is stored whose barcode
    // cell holds nothing.
    b.text(6, 1, QStringLiteral("boş barkod"));
    f.import(b);
    const auto rows = storedRows(*f.db);
    QCOMPARE(rows.size(), size_t(6));
    // 104 + 1*17 + 2*16 + 3*16 = 201, and 201 mod 103 = 98. Values from 95 up are printed 100
    // higher, so the check character is 198, "Æ".
    QCOMPARE(rows[0]["Barkod"], QStringLiteral("Ì100ÆÎ"));
    QCOMPARE(rows[1]["Barkod"], rows[0]["Barkod"]);
    QCOMPARE(rows[2]["Barkod"], *barcodeText(QString(47, u'7')));
    QCOMPARE(rows[3]["Barkod"], QStringLiteral(" ")); // 51 characters do not fit
    QCOMPARE(rows[4]["Barkod"], QStringLiteral("Ì a<Î"));
    // An empty cell is encoded as one blank, whose value is 0: the sum stays 104, and 104 mod 103
    // = 1 gives character 33, "!".
    QCOMPARE(rows[5]["Barkod"], QStringLiteral("Ì!Î"));
}

void TestStudentImport::producersGiveIdenticalRows() {
    std::vector<std::vector<StoredRow>> results;
    for (const char* file : {"students_biff8.xls", "students_biff5.xls", "students_biff5_nocodepage.xls",
                             "students_ministream.xls", "students_libreoffice.xls"}) {
        Fixture f;
        // The targets follow the sheet's columns from left to right. Barkod is mapped to a column
        // and is the barcode's target as well, so the value expected below is the barcode of
        // "0042", not the "abc" in the sheet.
        const char* targets[] = {"TC",       "Numara", "Ad",     "Soyad", "Ders1",
                                 "Kapama 1", "Ders2",  "Barkod", "Cins"};
        for (int k = 0; k < 9; ++k)
            f.choices.mapping[k].target = QString::fromLatin1(targets[k]);
        f.choices.barcodeColumn = QStringLiteral("Numara");
        f.choices.barcodeTarget = QStringLiteral("Barkod");
        f.choices.photoColumn = QStringLiteral("TC");
        f.choices.photoTarget = QStringLiteral("rezerve9");
        // The sheets hold five records, but the fourth is empty and ends the import after three.
        QCOMPARE(f.import(*Workbook::open(fixture(file))), 3);
        results.push_back(storedRows(*f.db));
    }
    const StoredRow& first = results[0][0];
    QCOMPARE(first["TC"], QStringLiteral("12345678901"));
    QCOMPARE(first["Numara"], QStringLiteral("0042"));
    QCOMPARE(first["Ad"], QStringLiteral("Şükrü"));
    QCOMPARE(first["Soyad"], QStringLiteral("Öztürk "));
    QCOMPARE(first["Ders1"], QStringLiteral("2.5"));
    QCOMPARE(first["Kapama 1"], QStringLiteral("1"));
    QCOMPARE(first["Ders2"], QStringLiteral("27.12.2026"));
    QCOMPARE(first["Barkod"], *barcodeText(QStringLiteral("0042")));
    QCOMPARE(first["Cins"], QStringLiteral("1"));
    QCOMPARE(first["rezerve9"], QStringLiteral("12345678901"));
    QCOMPARE(results[0][2]["Kapama 1"], QStringLiteral(" "));
    // Every file is held against the first one, over all rows and all columns.
    for (size_t i = 1; i < results.size(); ++i)
        QCOMPARE(results[i], results[0]);
}

// A store that takes records of at most 600 bytes refuses the middle row; the rows around it stay.
void TestStudentImport::refusedRowIsSkipped() {
    Fixture f;
    f.fill({QStringLiteral("Eski")});
    // Column 2 lands in Ad, the third field kind, which is why the names of the outer rows are
    // written there.
    for (int k = 0; k < 20; ++k)
        f.choices.mapping[k].target = FieldKindList()[k];
    BiffBuilder b;
    for (int k = 0; k < 20; ++k)
        b.text(0, k, QStringLiteral("S%1").arg(k));
    b.text(1, 2, QStringLiteral("Ali"));
    for (int k = 0; k < 20; ++k)
        b.text(2, k, QString(40, u'r'));
    b.text(3, 2, QStringLiteral("Veli"));

    ImportCount count;
    StudentImport::inOneTransaction(*f.db, [&] {
        // The recordset is local to the lambda, so it is closed before inOneTransaction goes on to
        // the commit.
        auto students = RebuildAnaKodTable(*f.db);
        // The limit belongs to this connection and covers a whole table row in bytes. The outer
        // rows hold a name and blanks and stay below 600; the middle one brings a 40-letter text
        // in each of 20 columns.
        sqlite3_limit(f.db->handle(), SQLITE_LIMIT_LENGTH, 600);
        count = StudentImport(f.choices, *f.state).run(*Workbook::fromBytes(b.file()), *students);
    });
    QCOMPARE(count.stored, 2);
    QCOMPARE(count.refused, 1);
    const auto rows = storedRows(*f.db);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0]["Ad"], QStringLiteral("Ali"));
    QCOMPARE(rows[1]["Ad"], QStringLiteral("Veli"));
}

void TestStudentImport::failedStoreKeepsTheOldList_data() {
    QTest::addColumn<bool>("commitRefused");
    QTest::newRow("the store fails after some rows") << false;
    QTest::newRow("another program holds the file at the commit") << true;
}

// The rebuild and the rows are one change: a failure anywhere in it, the commit included, leaves
// the previous list whole, and the connection is left outside any transaction.
void TestStudentImport::failedStoreKeepsTheOldList() {
    QFETCH(bool, commitRefused);
    Fixture f;
    f.fill({QStringLiteral("Eski"), QStringLiteral("Kayıt")});
    const auto before = storedRows(*f.db);
    f.choices.mapping[0].target = QStringLiteral("Ad");
    BiffBuilder fresh;
    fresh.text(0, 0, QStringLiteral("Ad"));
    fresh.text(1, 0, QStringLiteral("Yeni"));

    // Both pointers stay null when no reader is wanted. SQLite ignores null in finalize and close,
    // so the cleanup below serves both cases.
    sqlite3* reader = nullptr;
    sqlite3_stmt* reading = nullptr;
    if (commitRefused) {
        QCOMPARE(sqlite3_open(f.db->path().toUtf8().constData(), &reader), SQLITE_OK);
        QCOMPARE(sqlite3_prepare_v2(reader, "SELECT * FROM AnaKod", -1, &reading, nullptr), SQLITE_OK);
        // Stepping to the first row and leaving the statement open keeps a read lock on the file.
        // The import can still write within its transaction, but the commit cannot get the file to
        // itself and reports Busy.
        QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
    }
    const DbErrorCode code = failureOf([&] {
        StudentImport::inOneTransaction(*f.db, [&] {
            auto students = RebuildAnaKodTable(*f.db);
            StudentImport(f.choices, *f.state).run(*Workbook::fromBytes(fresh.file()), *students);
            // Thrown after the run, when the table is rebuilt and the new row is written, so the
            // rollback has real changes to undo.
            if (!commitRefused)
                throw DbError(DbErrorCode::DiskFull, QStringLiteral("disk full"));
        });
    });
    // The statement has to go before its connection can close, and both before the comparisons,
    // which leave the test when they fail.
    sqlite3_finalize(reading);
    sqlite3_close(reader);
    QCOMPARE(code, commitRefused ? DbErrorCode::Busy : DbErrorCode::DiskFull);
    // SQLite reports autocommit only while no transaction is open, so this shows that the rollback
    // has finished.
    QVERIFY(sqlite3_get_autocommit(f.db->handle()));
    QCOMPARE(storedRows(*f.db), before);
}

void TestStudentImport::fixturesGiveTheirRecordedRows_data() {
    QTest::addColumn<QString>("workbook");
    QTest::addColumn<QString>("recorded");
    const QString rows = fixture("anakod");
    for (const char* name : {"students_biff8.xls", "students_biff5.xls", "students_biff5_nocodepage.xls",
                             "students_ministream.xls", "students_libreoffice.xls", "formulas_merged.xls",
                             "long_text.xls", "header_only.xls"})
        QTest::newRow(name) << fixture(name) << QStringLiteral("%1/%2.json").arg(rows, QLatin1String(name));
    QTest::newRow("ornek_sinif.xls") << QStringLiteral(RESOURCES_DIR "/ornek_sinif.xls")
                                     << rows + QStringLiteral("/ornek_sinif.xls.json");
}

// The AnaKod rows each workbook gives, against rows recorded from the reader that the import had
// when the files were made (FreeXL behind a rewrite of the workbook stream). The sheet's columns
// go to the student fields in order, the two 255-character ones first so that long texts show;
// the first column is also the photo key and the second the barcode. Setting
// BRELUNDA_RECORD_ROWS records the rows anew; do that only for a change meant to alter them.
void TestStudentImport::fixturesGiveTheirRecordedRows() {
    QFETCH(QString, workbook);
    QFETCH(QString, recorded);
    Fixture f;
    const auto book = Workbook::open(workbook);
    // The two wide fields come first and are then passed over in the list of kinds, so no field is
    // the target of two columns.
    QStringList targets{QStringLiteral("Adres"), QStringLiteral("eposta")};
    for (const QString& name : FieldKindList())
        if (!targets.contains(name))
            targets << name;
    // A sheet can have more columns than there are mapping rows; those beyond the last row are
    // left out.
    for (int k = 0; k < qMin(book->columnCount(), MappingRowCount); ++k)
        f.choices.mapping[k].target = targets[k];
    f.choices.photoColumn = book->columnName(0);
    f.choices.photoTarget = QStringLiteral("rezerve9");
    // With a single column there is no second name to ask for, so the barcode choices stay as they
    // were.
    if (book->columnCount() > 1) {
        f.choices.barcodeColumn = book->columnName(1);
        f.choices.barcodeTarget = QStringLiteral("Barkod");
    }
    f.import(*book);
    const QJsonObject rows = storedRowsAsJson(*f.db);

    QFile file(recorded);
    // A recording run goes on to read back what it has just written and therefore passes; it
    // proves nothing about the rows. The file is closed first because an open QFile cannot be
    // opened again.
    if (qEnvironmentVariableIsSet("BRELUNDA_RECORD_ROWS")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(rows).toJson());
        file.close();
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(recorded));
    QCOMPARE(rows, QJsonDocument::fromJson(file.readAll()).object());
}

// Runs on a QCoreApplication, so no display is needed. The .moc line below it is required because
// a class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStudentImport)
#include "test_student_import.moc"
