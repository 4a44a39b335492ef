/*
 * Runs CodingRun on a real database file and workbook and checks what it leaves behind: the field
 * table, flags and offsets in RunState, the choices saved in the Sabit tables, and the students in
 * AnaKod. init() prepares a fresh database, state, session and one-student workbook; a test then
 * writes its form type rows, fills m_values and calls runOnce(). State and session outlive a run,
 * so a test can run twice and see what the second run replaces. In the field table the text fields
 * come first, and the coding fields follow after as many rows as RunState says were handed over.
 */
#include "BarcodeText.h"
#include "CodingRun.h"
#include "FormTypeRow.h"
#include "Step2Fixture.h"
#include "TableLayouts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace brelunda;

// Lets a DbErrorCode be a data column that QFETCH can read back.
Q_DECLARE_METATYPE(brelunda::DbErrorCode)

namespace {

const QString Code = QStringLiteral("001");

// Text field i of the fixture form types: field kind i, left edge "i,5" cm, top edge "i" cm.
std::vector<SavedTextField> textFields(int count) {
    std::vector<SavedTextField> out;
    // Kinds count from 1 and the list from 0, hence i - 1: text field 3 takes entry 2 and gets the
    // left edge "3,5" and the top edge "3".
    for (int i = 1; i <= count; ++i)
        out.push_back({FieldKindList()[i - 1], QStringLiteral("%1,5").arg(i), QString::number(i)});
    return out;
}

// Coding field r: field kind 20 + r in window 100 + r.
std::vector<SavedCodingField> codingFields(int count) {
    std::vector<SavedCodingField> out;
    // Coding field 2 takes list entry 21, which is kind 22, and window "102".
    for (int r = 1; r <= count; ++r)
        out.push_back({FieldKindList()[20 + r - 1], QString::number(100 + r)});
    return out;
}

// "T3" is text field 3, "C2" coding field 2, "-" an empty row.
std::array<double, 4> expectedRow(const QString& tag) {
    // Column 0 is the kind; columns 2 and 3 are the left and top edge in twips for a text field,
    // and column 2 is the window number for a coding field. A centimetre is 567 twips, and 567 and
    // 710 are taken off: "T3" gives 3.5 x 567 - 567 = 1417.5 and 3 x 567 - 710 = 991. For "-" the
    // number is 0 and unused.
    const int n = tag.mid(1).toInt();
    if (tag.startsWith(u'T'))
        return {double(n), 0, (n + 0.5) * 567 - 567, n * 567.0 - 710};
    if (tag.startsWith(u'C'))
        return {double(20 + n), 0, double(100 + n), 0};
    return {0, 0, 0, 0};
}

// Lets a data row tell a field without a value, written "<null>", from an empty text. The run
// treats the two differently for text edges.
std::optional<QString> nullable(const QString& s) {
    if (s == QStringLiteral("<null>"))
        return std::nullopt;
    return s;
}

// The name must match the layout exactly, letter case included. An unknown name gives -1, which
// the callers would use as an index unchecked.
int column(const QString& name) {
    const auto layout = anaKodLayout();
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i].name == name)
            return int(i);
    return -1;
}

} // namespace

class TestCodingRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fieldTableRows_data();
    void fieldTableRows();
    void fewerFieldsAfterMoreLeaveNoOldRow();
    void textEdges_data();
    void textEdges();
    void codingWindowNumber_data();
    void codingWindowNumber();
    void savedNamesMatchWithoutLetterCase();
    void fontSizesAndHeadingFlags_data();
    void fontSizesAndHeadingFlags();
    void withoutSabit2FontsAreZeroAndFlagsOff();
    void offsets_data();
    void offsets();
    void grouping_data();
    void grouping();
    void savesOffsetsAndMapping();
    void savesPhotoAndBarcodeChoices();
    void pictureFieldKind_data();
    void pictureFieldKind();
    void wholeRunFillsAnaKodRowByRow();
    void secondRunReplacesTheStudents();
    void withoutSavedLayoutStudentsAreStillImported();
    void unreadableWorkbookAtTheRunLeavesNoStudents_data();
    void unreadableWorkbookAtTheRunLeavesNoStudents();
    void withoutDatabaseTheRunStillCompletes();
    void sampleWorkbookImports();

private:
    RunOutcome runOnce();
    QString workbookPath() const { return m_dir.filePath(QStringLiteral("sinif.xls")); }

    // One folder serves all the tests; init() replaces the database and the workbook in it.
    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    std::unique_ptr<RunState> m_state;
    Step2Session m_session;
    Step2Values m_values;
};

void TestCodingRun::init() {
    QVERIFY(m_dir.isValid());
    // The path is the same for every test, so the file of the previous one has to go before a new
    // database is made there.
    QFile::remove(m_dir.filePath(QStringLiteral("brelunda.mdb")));
    m_db = makeFormTypeDatabase(m_dir.filePath(QStringLiteral("brelunda.mdb")));
    m_state = std::make_unique<RunState>();
    m_state->CurrentFormTypeCode = Code;
    m_session = Step2Session();
    m_session.database = m_db;
    m_session.SabitRecordset = m_db->openTable(SabitTable);
    m_session.ExcelPath = workbookPath();
    m_values = Step2Values();
    QVERIFY(writeWorkbook(workbookPath(), {QStringLiteral("No")}, {{QStringLiteral("#1")}}));
}

void TestCodingRun::cleanup() {
    // The session shares ownership of the database and holds recordsets on it, so it is emptied
    // before m_db lets go. Otherwise the file would still be open when init() removes it.
    m_session = Step2Session();
    m_db.reset();
}

// CodingRun is made anew for each call, while session, values and state are members. A second call
// therefore starts from what the first one left.
RunOutcome TestCodingRun::runOnce() {
    return CodingRun(m_session, m_values, *m_state).run();
}

void TestCodingRun::fieldTableRows_data() {
    // savedText is the number of text fields in the form type row, handedOver the number RunState
    // brings along. The second decides where the coding fields start: at row handedOver + 1.
    QTest::addColumn<int>("savedText");
    QTest::addColumn<int>("savedCoding");
    QTest::addColumn<int>("handedOver");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("3 text + 2 coding") << 3 << 2 << 3 << true << QStringList{"T1", "T2", "T3", "C1", "C2"};
    // The fullest layout here: text fields in rows 1 to 20 and coding fields in rows 21 to 38.
    QStringList full;
    for (int i = 1; i <= 20; ++i)
        full << QStringLiteral("T%1").arg(i);
    for (int r = 1; r <= 18; ++r)
        full << QStringLiteral("C%1").arg(r);
    QTest::newRow("20 text + 18 coding") << 20 << 18 << 20 << true << full;
    // Saved text fields 4 and 5 are left out, and coding field 1 lands in row 3 + 1 = 4.
    QTest::newRow("handed over fewer text rows than saved")
        << 5 << 1 << 3 << true << QStringList{"T1", "T2", "T3", "C1"};
    // Rows 3 and 4 have no saved field and stay empty; the coding fields still wait until row 5.
    QTest::newRow("handed over more text rows than saved")
        << 2 << 2 << 4 << true << QStringList{"T1", "T2", "-", "-", "C1", "C2"};
    QTest::newRow("no text fields") << 0 << 3 << 0 << true << QStringList{"C1", "C2", "C3"};
    QTest::newRow("no saved row") << 3 << 2 << 3 << false << QStringList{};
}

void TestCodingRun::fieldTableRows() {
    QFETCH(int, savedText);
    QFETCH(int, savedCoding);
    QFETCH(int, handedOver);
    QFETCH(bool, saved);
    QFETCH(QStringList, rows);
    if (saved)
        writeSabitRow(*m_db, Code, textFields(savedText), codingFields(savedCoding));
    m_state->TextFieldCount = handedOver;
    // Old content in all 40 rows makes a row that the run forgets to clear show up as "Ad".
    for (int row = 1; row <= 40; ++row)
        m_state->FieldTable[row][0] = Cell("Ad");

    runOnce();

    for (int row = 1; row <= 40; ++row) {
        // Rows past the end of the list are expected to be empty, so each case checks the whole
        // table.
        const QString tag = row <= rows.size() ? rows[row - 1] : QStringLiteral("-");
        const auto want = expectedRow(tag);
        for (int c = 0; c < 4; ++c)
            QVERIFY2(m_state->FieldTable[row][c] == Cell(want[c]),
                     qPrintable(QStringLiteral("row %1 column %2: %3, expected %4 (%5)")
                                    .arg(row)
                                    .arg(c)
                                    .arg(m_state->FieldTable[row][c].toText())
                                    .arg(want[c])
                                    .arg(tag)));
        // Column 4 is the font size, which stays 0 because no Sabit2 row is written here.
        QVERIFY(m_state->FieldTable[row][4] == Cell(0));
    }
    // The saved number of text fields must not overwrite the one handed over.
    QCOMPARE(int(m_state->TextFieldCount), handedOver);
}

void TestCodingRun::fewerFieldsAfterMoreLeaveNoOldRow() {
    writeSabitRow(*m_db, QStringLiteral("001"), textFields(20), codingFields(18));
    writeSabitRow(*m_db, QStringLiteral("002"), textFields(3), codingFields(2));
    m_state->TextFieldCount = 20;
    runOnce();
    // Coding field 18 has kind 20 + 18 = 38 and lies in row 38, so the first run filled the table
    // that far.
    QVERIFY(m_state->FieldTable[38][0] == Cell(38));

    m_state->CurrentFormTypeCode = QStringLiteral("002");
    m_state->TextFieldCount = 3;
    runOnce();
    // Three text rows and two coding rows end at row 5, with kind 20 + 2 = 22. The rows after it
    // still held the first layout when this run began.
    QVERIFY(m_state->FieldTable[5][0] == Cell(22));
    for (int row = 6; row <= 40; ++row)
        for (int c = 0; c < 5; ++c)
            QVERIFY2(m_state->FieldTable[row][c] == Cell(0), qPrintable(QStringLiteral("row %1").arg(row)));
}

void TestCodingRun::textEdges_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<double>("leftTwips");
    QTest::addColumn<double>("topTwips");

    // 2.5 x 567 - 567 = 850.5 and 3 x 567 - 710 = 991.
    QTest::newRow("2,5 and 3") << "2,5"
                               << "3" << 850.5 << 991.0;
    // An empty text counts as 0 cm, so just the amounts taken off remain.
    QTest::newRow("empty texts") << ""
                                 << "" << -567.0 << -710.0;
    // A field without a value is not converted at all: the cell is 0, not -567 or -710.
    QTest::newRow("no value") << "<null>"
                              << "<null>" << 0.0 << 0.0;
    QTest::newRow("letters") << "abc"
                             << "x1" << -567.0 << -710.0;
    QTest::newRow("negative") << "-1,5"
                              << "-0,5" << -1417.5 << -993.5;
    QTest::newRow("thousands point") << "1.234,5"
                                     << "1.000" << 1234.5 * 567 - 567 << 1000.0 * 567 - 710;
    // The point separates thousands even here, so "2.5" is read as 25.
    QTest::newRow("point only") << "2.5"
                                << "0" << 25.0 * 567 - 567 << -710.0;
    // 1E307 fits a double but 1E307 x 567 does not, so the left edge comes out as for 0 cm. The
    // top edge is converted on its own: 9 x 567 - 710 = 4393.
    QTest::newRow("overflowing exponent") << "1E307"
                                          << "9" << -567.0 << 9.0 * 567 - 710;
}

void TestCodingRun::textEdges() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(double, leftTwips);
    QFETCH(double, topTwips);
    writeSabitRow(*m_db, Code, {{QStringLiteral("Ad"), nullable(left), nullable(top)}}, {});
    m_state->TextFieldCount = 1;
    runOnce();
    QVERIFY(m_state->FieldTable[1][0] == Cell(3));
    // QCOMPARE allows doubles a small relative difference, so rounding in the products does no
    // harm.
    QCOMPARE(m_state->FieldTable[1][2].toNumber(), leftTwips);
    QCOMPARE(m_state->FieldTable[1][3].toNumber(), topTwips);
}

void TestCodingRun::codingWindowNumber_data() {
    QTest::addColumn<QString>("slot");
    QTest::addColumn<double>("window");
    QTest::newRow("number") << "12" << 12.0;
    QTest::newRow("empty slot") << "" << 0.0;
    QTest::newRow("no value") << "<null>" << 0.0;
    // The number at the start counts and the rest is ignored.
    QTest::newRow("leading number") << "7 A" << 7.0;
}

void TestCodingRun::codingWindowNumber() {
    QFETCH(QString, slot);
    QFETCH(double, window);
    writeSabitRow(*m_db, Code, textFields(1),
                  {{QStringLiteral("Okul"), nullable(slot)}, {QStringLiteral("Sira"), "3"}});
    m_state->TextFieldCount = 1;
    runOnce();
    // One text row puts the two coding fields in rows 2 and 3. The check on row 3 shows that a
    // slot without a number still keeps its row and does not pull the next field up.
    QVERIFY(m_state->FieldTable[2][0] == Cell(10));
    QCOMPARE(m_state->FieldTable[2][2].toNumber(), window);
    QVERIFY(m_state->FieldTable[3][0] == Cell(12));
}

void TestCodingRun::savedNamesMatchWithoutLetterCase() {
    writeSabitRow(*m_db, Code,
                  {{QStringLiteral(" soyad "), "1", "1"}, {QStringLiteral("Bilinmez"), "1", "1"}},
                  {{QStringLiteral("ad"), "4"}});
    m_state->TextFieldCount = 2;
    runOnce();
    // Blanks around the name are ignored as well as letter case. The unknown name gives kind 0 but
    // keeps row 2, so "ad" stays in row 3.
    QVERIFY(m_state->FieldTable[1][0] == Cell(4));
    QVERIFY(m_state->FieldTable[2][0] == Cell(0));
    QVERIFY(m_state->FieldTable[3][0] == Cell(3));
}

void TestCodingRun::fontSizesAndHeadingFlags_data() {
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    // Zero, and any text that gives no number, falls back to size 10.
    QTest::newRow("0") << "0" << 10.0;
    QTest::newRow("empty") << "" << 10.0;
    QTest::newRow("no value") << "<null>" << 10.0;
    QTest::newRow("letters") << "ab" << 10.0;
    QTest::newRow("12") << "12" << 12.0;
}

void TestCodingRun::fontSizesAndHeadingFlags() {
    QFETCH(QString, font);
    QFETCH(double, size);
    writeSabitRow(*m_db, Code, textFields(2), codingFields(2));
    writeSabit2Row(*m_db, Code, {"1", "0", "1"}, {nullable(font), QStringLiteral("14")});
    m_state->TextFieldCount = 2;
    // Presetting each flag to "1" separates the flags that the run writes from those it leaves:
    // the "0" at 2 and at 21 to 30 comes from the run, while 31 keeps the preset.
    for (int r = 1; r <= 40; ++r)
        m_state->CodingHeadingFlag[r] = Cell("1");
    runOnce();
    QCOMPARE(m_state->FieldTable[1][4].toNumber(), size);
    QCOMPARE(m_state->FieldTable[2][4].toNumber(), 14.0);
    // The font sizes cover 20 rows although two text fields were handed over and two sizes saved.
    // Row 20 gets the default 10, and row 21 stays 0.
    QCOMPARE(m_state->FieldTable[20][4].toNumber(), 10.0);
    QVERIFY(m_state->FieldTable[21][4] == Cell(0));
    QVERIFY(m_state->CodingHeadingFlag[1] == Cell("1"));
    QVERIFY(m_state->CodingHeadingFlag[2] == Cell("0"));
    QVERIFY(m_state->CodingHeadingFlag[3] == Cell("1"));
    for (int r = 21; r <= 30; ++r)
        QVERIFY(m_state->CodingHeadingFlag[r] == Cell("0"));
    QVERIFY(m_state->CodingHeadingFlag[31] == Cell("1"));
}

void TestCodingRun::withoutSabit2FontsAreZeroAndFlagsOff() {
    writeSabitRow(*m_db, Code, textFields(2), codingFields(2));
    m_state->TextFieldCount = 2;
    m_state->CodingHeadingFlag[1] = Cell("1");
    runOnce();
    // A missing Sabit2 row is not the same as empty font texts: the sizes stay 0 and do not become
    // 10.
    for (int i = 1; i <= 20; ++i)
        QVERIFY(m_state->FieldTable[i][4] == Cell(0));
    // The flag set above is turned off, so a heading from an earlier form type does not carry
    // over.
    QVERIFY(m_state->CodingHeadingFlag[1] == Cell("0"));
}

void TestCodingRun::offsets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("twips");
    // 1.2 x 567 = 680.4. Unlike the text edges, an offset has nothing taken off.
    QTest::newRow("1,2") << "1,2" << 680.4;
    QTest::newRow("0") << "0" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("negative") << "-1,5" << -850.5;
    QTest::newRow("thousands") << "1.234,5" << 1234.5 * 567;
    // So many digits exceed the range of a double by themselves; the row after this one overflows
    // only when multiplied by 567. Both give 0.
    QTest::newRow("1000 digits") << QString(1000, u'7') << 0.0;
    QTest::newRow("overflowing exponent") << "1E307" << 0.0;
}

void TestCodingRun::offsets() {
    QFETCH(QString, text);
    QFETCH(double, twips);
    m_values.TopOffset = text;
    // 0.5 x 567 = 283.5 in each case, which shows that an unreadable top offset does not disturb
    // the left one.
    m_values.LeftOffset = QStringLiteral("0,5");
    runOnce();
    // The cell has to hold a number even when the typed text is not one.
    QVERIFY(m_state->TopOffsetTwips.isNumber());
    QCOMPARE(m_state->TopOffsetTwips.toNumber(), twips);
    QCOMPARE(m_state->LeftOffsetTwips.toNumber(), 283.5);
}

void TestCodingRun::grouping_data() {
    // An index into Targets, counted from 0, with -1 for no option set.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Without an option both texts are cleared, although GroupingValue holds "0101".
    QTest::newRow("no option") << -1 << "Salon"
                               << ""
                               << "";
    QTest::newRow("option on a mapped row") << 2 << "Salon"
                                            << "Salon"
                                            << "0101";
    // The value is taken over even though the row has no target to name as the group field.
    QTest::newRow("option on a row without target") << 2 << ""
                                                    << ""
                                                    << "0101";
}

void TestCodingRun::grouping() {
    QFETCH(int, row);
    QFETCH(QString, target);
    QFETCH(QString, field);
    QFETCH(QString, value);
    // Leftovers of an earlier run, which must be gone in all three cases.
    m_state->GroupField = QStringLiteral("Ad");
    m_state->GroupValue = QStringLiteral("eski");
    m_values.Targets[2] = target;
    m_values.GroupingRow = row;
    m_values.GroupingValue = QStringLiteral("0101");
    runOnce();
    QCOMPARE(m_state->GroupField, field);
    QCOMPARE(m_state->GroupValue, value);
}

void TestCodingRun::savesOffsetsAndMapping() {
    // The last list is the mapping saved earlier, which the run has to overwrite.
    writeSabitRow(*m_db, Code, textFields(1), {}, {"Ad", "Soyad", "Okul"});
    m_values.TopOffset = QStringLiteral("1,2");
    m_values.LeftOffset = QString();
    m_values.ColumnNames = {};
    m_values.Targets = {};
    m_values.ColumnNames[0] = QStringLiteral("Adı");
    m_values.Targets[0] = QStringLiteral("Ad");
    // The second pair has a target but no column name, the third a column name but no target.
    // Neither is complete, so both are saved as a single blank in place of the old "Soyad" and
    // "Okul".
    m_values.ColumnNames[1] = QString();
    m_values.Targets[1] = QStringLiteral("Soyad");
    m_values.ColumnNames[2] = QStringLiteral("Okul");
    // The 31st pair goes to ColumnTarget1 + 30, and the unused one before it is saved as a blank
    // too.
    m_values.ColumnNames[30] = QStringLiteral("Son");
    m_values.Targets[30] = QStringLiteral("rezerve9");
    runOnce();

    auto sabit = m_db->openSnapshot(SabitTable);
    QCOMPARE(sabit->value(QStringLiteral("Ust")), DbValue(QStringLiteral("1,2")));
    // An empty offset may be read back as no value or as an empty text; both pass.
    QCOMPARE(sabit->value(QStringLiteral("Sol")).value_or(QString()), QString());
    QCOMPARE(sabit->value(SabitPos::ColumnTarget1), DbValue(QStringLiteral("Ad")));
    QCOMPARE(sabit->value(SabitPos::ColumnTarget1 + 1), DbValue(QStringLiteral(" ")));
    QCOMPARE(sabit->value(SabitPos::ColumnTarget1 + 2), DbValue(QStringLiteral(" ")));
    QCOMPARE(sabit->value(SabitPos::ColumnTarget1 + 29), DbValue(QStringLiteral(" ")));
    QCOMPARE(sabit->value(SabitPos::ColumnTarget1 + 30), DbValue(QStringLiteral("rezerve9")));
    // Saving the mapping must leave the text field names alone. The first is still "TC", entry 0
    // of FieldKindList().
    QCOMPARE(sabit->value(SabitPos::TextFieldName1), DbValue(QStringLiteral("TC")));
}

void TestCodingRun::savesPhotoAndBarcodeChoices() {
    writeSabit3Row(*m_db, Code, "eski", "Ad", "eski", "Ad");
    // The second form type has choices of its own, to show that the run changes just the row of
    // the current one.
    writeSabit3Row(*m_db, QStringLiteral("002"), "başka", "Ad", "başka", "Ad");
    m_values.PhotoColumn = QStringLiteral("Fotoğraf");
    m_values.PhotoTarget = QStringLiteral("rezerve1");
    m_values.BarcodeColumn = QStringLiteral("Öğrenci No");
    m_values.BarcodeTarget = QStringLiteral("Barkod");
    runOnce();

    auto sabit3 = m_db->openTable(Sabit3Table);
    // This call moves the recordset to the row that the following value() calls read, so it has to
    // come before them.
    QVERIFY(findFormTypeRow(*sabit3, Code));
    QCOMPARE(sabit3->value(QStringLiteral("ResimExc")), DbValue(QStringLiteral("Fotoğraf")));
    QCOMPARE(sabit3->value(QStringLiteral("ResimAln")), DbValue(QStringLiteral("rezerve1")));
    QCOMPARE(sabit3->value(QStringLiteral("BarkodExc")), DbValue(QStringLiteral("Öğrenci No")));
    QCOMPARE(sabit3->value(QStringLiteral("BarkodAln")), DbValue(QStringLiteral("Barkod")));
    QVERIFY(findFormTypeRow(*sabit3, QStringLiteral("002")));
    QCOMPARE(sabit3->value(QStringLiteral("ResimExc")), DbValue(QStringLiteral("başka")));
}

void TestCodingRun::pictureFieldKind_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("kind");
    QTest::newRow("none") << "" << 0;
    QTest::newRow("Numara") << "Numara" << 2;
    QTest::newRow("Barkod") << "Barkod" << 40;
}

void TestCodingRun::pictureFieldKind() {
    QFETCH(QString, target);
    QFETCH(int, kind);
    // An old kind, so that "none" passes only if the run really writes 0.
    m_state->PictureFieldKind = 7;
    m_values.PhotoTarget = target;
    runOnce();
    QCOMPARE(int(m_state->PictureFieldKind), kind);
}

void TestCodingRun::wholeRunFillsAnaKodRowByRow() {
    QVERIFY(
        writeWorkbook(workbookPath(),
                      {"TC Kimlik No", "Öğrenci No", "Adı", "Soyadı", "Okul", "Kapama", "Fotoğraf", "Barkod"},
                      {{"#12345678901", "#1001", "Şule", "ÇELİK", "#4012", "A", "1001.jpg", "1001"},
                       {"#10000000146", "#1002", "İbrahim", "ÖZTÜRK", "#34012", "", "", "1002"},
                       {},
                       {"#55555555555", "#1003", "Gizli", "SATIR", "#1", "A", "x", "x"}}));
    writeSabitRow(*m_db, Code, {{"Ad", "2,5", "3"}, {"Soyad", "6", "3"}}, {{"TC", "1"}, {"Okul", "5"}});
    writeSabit2Row(*m_db, Code, {"1", "0"}, {"12", "0"});
    writeSabit3Row(*m_db, Code, "", "", "", "");
    m_state->TextFieldCount = 2;
    // Okul is coded in window 5, and the length 6 set here is what pads it. With RightAlign[4] on,
    // "4012" becomes "004012" and "34012" becomes "034012".
    m_state->WindowLength[5] = QStringLiteral("6");
    m_state->WindowCharset[5] = QStringLiteral("0123456789");
    m_values.ColumnNames = {"TC Kimlik No", "Öğrenci No", "Adı",      "Soyadı",
                            "Okul",         "Kapama",     "Fotoğraf", "Barkod"};
    // Targets pair with ColumnNames by index. The photo and the barcode are chosen through their
    // own four values, so the last two columns get no target here.
    m_values.Targets = {"TC", "Numara", "Ad", "Soyad", "Okul", "Kapama 1"};
    m_values.RightAlign[4] = true;
    m_values.PhotoColumn = QStringLiteral("Fotoğraf");
    m_values.PhotoTarget = QStringLiteral("rezerve1");
    m_values.BarcodeColumn = QStringLiteral("Barkod");
    m_values.BarcodeTarget = QStringLiteral("Barkod");
    const RunOutcome outcome = runOnce();
    QVERIFY(outcome.sheetsReady());
    QCOMPARE(outcome.refusedRows, 0);

    const auto rows = anaKodRows(*m_db);
    // The empty row in the sheet ends the list, so the student below it is not imported.
    QCOMPARE(rows.size(), size_t(2));
    struct Want {
        QString tc, number, name, surname, school, cover, photo, barcode;
    };
    // An empty cover cell is stored as a blank, but an empty photo cell as no value. The barcode
    // column holds the encoded text, not the number as typed.
    const Want want[] = {
        {"12345678901", "1001", "Şule", "ÇELİK", "004012", "1", "1001.jpg", *barcodeText("1001")},
        {"10000000146", "1002", "İbrahim", "ÖZTÜRK", "034012", " ", "<null>", *barcodeText("1002")},
    };
    for (int r = 0; r < 2; ++r) {
        const auto& row = rows[r];
        QCOMPARE(row.size(), size_t(45));
        QCOMPARE(row[column("TC")], want[r].tc);
        QCOMPARE(row[column("Numara")], want[r].number);
        QCOMPARE(row[column("Ad")], want[r].name);
        QCOMPARE(row[column("Soyad")], want[r].surname);
        QCOMPARE(row[column("Okul")], want[r].school);
        QCOMPARE(row[column("Kapama 1")], want[r].cover);
        QCOMPARE(row[column("rezerve1")], want[r].photo);
        QCOMPARE(row[column("Barkod")], want[r].barcode);
        // Fields without a mapped column are filled with a blank.
        QCOMPARE(row[column("Kate5")], QStringLiteral(" "));
        QCOMPARE(row[column("Salon")], QStringLiteral(" "));
    }
    // The run closes the workbook but leaves the student recordset open in the session.
    QVERIFY(!m_session.ExcelDatabase);
    QVERIFY(m_session.StudentRecordset);
    QVERIFY(m_state->FieldTable[1][0] == Cell(3));
    QCOMPARE(m_state->FieldTable[1][2].toNumber(), 850.5);
    QCOMPARE(m_state->FieldTable[1][4].toNumber(), 12.0);
    // TC takes row 3, after the two text fields, and Okul (kind 10) row 4 with its window number.
    QVERIFY(m_state->FieldTable[4][0] == Cell(10));
    QVERIFY(m_state->FieldTable[4][2] == Cell(5));
    QVERIFY(m_state->CodingHeadingFlag[1] == Cell("1"));
    // The kind of the photo's target, rezerve1.
    QCOMPARE(int(m_state->PictureFieldKind), 25);
}

void TestCodingRun::secondRunReplacesTheStudents() {
    // Just the target is set, without a column name: the import takes the sheet's first column by
    // its index.
    m_values.Targets[0] = QStringLiteral("Numara");
    // The first list is the longer one, so rows left over from it would show in the second count.
    QVERIFY(writeWorkbook(workbookPath(), {"No"}, {{"#1"}, {"#2"}, {"#3"}}));
    runOnce();
    QCOMPARE(anaKodRows(*m_db).size(), size_t(3));
    QVERIFY(writeWorkbook(workbookPath(), {"No"}, {{"#9"}}));
    runOnce();
    const auto rows = anaKodRows(*m_db);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0][column("Numara")], QStringLiteral("9"));
}

void TestCodingRun::withoutSavedLayoutStudentsAreStillImported() {
    m_values.ColumnNames[0] = QStringLiteral("No");
    m_values.Targets[0] = QStringLiteral("Numara");
    m_values.TopOffset = QStringLiteral("1");
    // No form type row is saved in this test, so this old entry must be cleared and not replaced.
    m_state->FieldTable[1][0] = Cell("Numara");
    runOnce();
    QCOMPARE(anaKodRows(*m_db).size(), size_t(1));
    QVERIFY(m_state->FieldTable[1][0] == Cell(0));
    QCOMPARE(m_state->TopOffsetTwips.toNumber(), 567.0);
}

void TestCodingRun::unreadableWorkbookAtTheRunLeavesNoStudents_data() {
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<DbErrorCode>("cause");
    QTest::newRow("renamed after the activation read it") << true << DbErrorCode::FileMissing;
    QTest::newRow("replaced by a file that is not a workbook") << false << DbErrorCode::NotAWorkbook;
}

// The copy read at the activation may be older than the file: it is not imported in its place,
// and the previous list does not stay behind either.
void TestCodingRun::unreadableWorkbookAtTheRunLeavesNoStudents() {
    QFETCH(bool, renamed);
    QFETCH(DbErrorCode, cause);
    m_values.Targets[0] = QStringLiteral("Numara");
    // A good run first, so that there is a student who could wrongly stay behind.
    QVERIFY(runOnce().sheetsReady());
    QCOMPARE(anaKodRows(*m_db).size(), size_t(1));

    QVERIFY(writeWorkbook(workbookPath(), {"No"}, {{"#41"}, {"#42"}}));
    // The workbook in the session holds two students. A count of 2 at the end would mean that the
    // run fell back on it, 1 that the old list stayed.
    m_session.ExcelDatabase = Workbook::open(workbookPath());
    if (renamed) {
        QVERIFY(QFile::rename(workbookPath(), m_dir.filePath(QStringLiteral("taşındı.xls"))));
    } else {
        // The file object goes out of scope with this block, which writes the text out and closes
        // the file before the run opens it.
        QFile other(workbookPath());
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("kilitli, bir çalışma kitabı değil");
    }
    const RunOutcome outcome = runOnce();
    QCOMPARE(outcome.workbookFailure, std::optional(cause));
    QVERIFY(!outcome.sheetsReady());
    QVERIFY(!m_session.ExcelDatabase);
    // The table was rebuilt all the same: the full layout with no rows in it.
    QCOMPARE(m_db->columns(AnaKodTable).size(), size_t(45));
    QCOMPARE(anaKodRows(*m_db).size(), size_t(0));
}

void TestCodingRun::withoutDatabaseTheRunStillCompletes() {
    // The test keeps m_db, but the run sees only the session, which now has neither database nor
    // recordset.
    m_session.database.reset();
    m_session.SabitRecordset.reset();
    m_state->FieldTable[3][2] = Cell(99);
    m_values.TopOffset = QStringLiteral("2");
    m_values.Targets[1] = QStringLiteral("Okul");
    m_values.GroupingRow = 1;
    m_values.GroupingValue = QStringLiteral("1");
    // The failure is reported and the rest of the run still happens: the old table cell is
    // cleared, 2 x 567 = 1134 becomes the offset, and the group field is the target at index 1.
    QCOMPARE(runOnce().storeFailure, std::optional(DbErrorCode::OpenFailed));
    QVERIFY(m_state->FieldTable[3][2] == Cell(0));
    QCOMPARE(m_state->TopOffsetTwips.toNumber(), 1134.0);
    QCOMPARE(m_state->GroupField, QStringLiteral("Okul"));
    QVERIFY(!m_session.ExcelDatabase);
    QVERIFY(!m_session.StudentRecordset);
}

void TestCodingRun::sampleWorkbookImports() {
    // RESOURCES_DIR has to be defined by the build as a string literal, as it is joined to the
    // file name here.
    m_session.ExcelPath = QStringLiteral(RESOURCES_DIR "/ornek_sinif.xls");
    m_values.Targets = {"TC", "Numara", "Ad", "Soyad", "Cins"};
    m_values.ColumnNames = {"TC Kimlik No", "Öğrenci No", "Adı", "Soyadı", "Cinsiyet"};
    // Index 12 is the sheet's 13th column. The columns between have no target and are passed over.
    m_values.Targets[12] = QStringLiteral("Kapama 1");
    m_values.ColumnNames[12] = QStringLiteral("Kapama 1");
    runOnce();
    const auto rows = anaKodRows(*m_db);
    QCOMPARE(rows.size(), size_t(32));
    for (const auto& row : rows) {
        QCOMPARE(row[column("TC")].size(), 11);
        QVERIFY(row[column("Kapama 1")] == QStringLiteral("1") ||
                row[column("Kapama 1")] == QStringLiteral(" "));
    }
    QCOMPARE(rows[0][column("Ad")], QStringLiteral("Şule"));
    QCOMPARE(rows[0][column("Numara")], QStringLiteral("1001"));
    QCOMPARE(rows[3][column("Kapama 1")], QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestCodingRun)
#include "test_codingrun.moc"
