/*
 * Qt Test cases that pin down, in twips, where a formatted answer sheet prints its marks,
 * character boxes, covers and photo, and what it leaves out when its pools of objects run dry. A
 * test fills the shared run state through runState(), window() and codingRow(), binds records to a
 * CevapKagit2 and inspects the FormattedPage that format() returns. Run state has to be set before
 * format(), which reads it anew. Positions are checked by comparePlacement(), whole pages through
 * describe(). Files live in one temporary directory that is current during the run.
 */
#include "CevapKagit2.h"
#include "SheetFixture.h"
#include "SheetLayout.h"
#include "engine/PdfTools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace brelunda;
using namespace sheetfixture;

namespace {

// A character's bubble is its place in the window's set, counted from 1: here '0' is bubble 1, '4'
// is bubble 5 and '9' is bubble 10.
const QString Digits = QStringLiteral("0123456789");

// "Text166=940,3765 Text50=990,2565 Text167=-": where each object stands on the page; "-" means
// it prints nothing (hidden, or a character box left with its empty design text).
void comparePlacement(const FormattedPage& page, const QString& expected) {
    // Counts the marks the expectation names, Text166 upward, so that the total at the end also
    // catches a mark nobody listed. Boxes have no such total, so a box that must stay away has to
    // be named with "-".
    int marks = 0;
    for (const QString& entry : expected.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u'=', 0, 0);
        const QString where = entry.section(u'=', 1);
        const PageItem* item = page.find(name);
        // An empty text passes for a text object only; a picture named with "-" must be absent
        // from the page.
        if (where == u"-") {
            QVERIFY2(!item || (item->kind == PageItem::Kind::Text && item->text.isEmpty()),
                     qPrintable(name + QStringLiteral(" is printed")));
            continue;
        }
        // Has to come before item is dereferenced. On failure QVERIFY2 returns from this helper
        // only, and the calling test goes on with its next statement.
        QVERIFY2(item, qPrintable(name + QStringLiteral(" is not printed")));
        const QPoint at(where.section(u',', 0, 0).toInt(), where.section(u',', 1).toInt());
        QVERIFY2(item->frame.topLeft() == at, qPrintable(QStringLiteral("%1 at %2,%3, expected %4")
                                                             .arg(name)
                                                             .arg(item->frame.left())
                                                             .arg(item->frame.top())
                                                             .arg(where)));
        // mid(4) cuts off "Text", so Text166 gives 166. Picture1 leaves "ure1", which toInt()
        // turns into 0, far below the marks.
        if (name.mid(4).toInt() >= 166)
            ++marks;
    }
    int printedMarks = 0;
    for (const PageItem& item : page.items)
        if (item.name.startsWith(u"Text") && item.name.mid(4).toInt() >= 166)
            ++printedMarks;
    // For "Text166=940,2805 Text167=1180,2805 Text168=- Text52=-" the count is 2, so a third mark
    // under another number fails here.
    QCOMPARE(printedMarks, marks);
}

// Encodes a picture of one colour in memory. JPEG is lossy, so the tests compare the size of such
// an image and not its pixels.
QByteArray jpeg(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Replaces whatever the file held. If it cannot be opened, qFatal ends the whole run, since a test
// would otherwise go on with a missing or stale file. The QFile closes, and so flushes, on return,
// before a report reads the bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// What a page shows, one line per object, to compare whole sheets.
QStringList describe(const FormattedPage& page) {
    // The last column is the image's width, or "-" for no image, so a loaded photo, a blank 1 x 1
    // picture and a missing one give different lines.
    QStringList lines;
    for (const PageItem& item : page.items)
        lines << QStringLiteral("%1 %2,%3 %4x%5 %6 %7")
                     .arg(item.name)
                     .arg(item.frame.left())
                     .arg(item.frame.top())
                     .arg(item.frame.width())
                     .arg(item.frame.height())
                     .arg(item.text)
                     .arg(item.image.isNull() ? QStringLiteral("-") : QString::number(item.image.width()));
    return lines;
}

} // namespace

// Qt runs init() before each test function and again before each row of its data table, so a row
// starts with reset run state and no report. A function ending in _data fills the table that its
// namesake reads with QFETCH. Files in the temporary directory, by contrast, stay from one test to
// the next.
class TestSheetLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void placementOfOneCodingRow_data();
    void placementOfOneCodingRow();
    void rightLimitHidesButUsesThePool();
    void rightLimitAtTheBoxColumn_data();
    void rightLimitAtTheBoxColumn();
    void headingFlagShowsOrHidesTheBoxes();
    void walkEndsAtTheFirstKindZero();
    void unusableWindowsPlaceNothing_data();
    void unusableWindowsPlaceNothing();
    void longValuesUseOnlyTheirWindow();

    void coverOfASetFlag_data();
    void coverOfASetFlag();
    void pairedZeroCoversThePartner_data();
    void pairedZeroCoversThePartner();
    void coverPicture();

    void photoPath_data();
    void photoPath();
    void photoKey_data();
    void photoKey();
    void photoIsLoaded_data();
    void photoIsLoaded();
    void badPhotosShowNoPicture_data();
    void badPhotosShowNoPicture();
    void noPhotoFieldHidesThePhotoBox();

    void marksPoolOverflowNeverReachesField1();
    void boxOverflowPrintsNothingOfTheCharacter();
    void capacityIsReportedOncePerSheet();

    void twoRecordsInARow();
    void randomAccessEqualsSequentialRun();
    void runStateIsReadAtEveryRecord();
    void marksPrintAsFilledBubbles();

private:
    // Replaces m_report, so a reference from an earlier call dangles afterwards. formatOne() calls
    // it too.
    CevapKagit2& freshReport();
    // Sheet of one record with the given values by kind.
    FormattedPage formatOne(const std::map<int, QString>& values);

    // Declared before m_report and therefore destroyed after it: the files outlast the report that
    // reads them.
    QTemporaryDir m_dir;
    QString m_oldCurrent;
    std::unique_ptr<CevapKagit2> m_report;
};

// The cover tests address the picture by its bare name, so a copy goes into the temporary
// directory, which then becomes current. Tests can rename or overwrite that copy and leave the
// resource untouched.
void TestSheetLayout::initTestCase() {
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QFile::copy(QStringLiteral(RESOURCES_DIR "/bualani.bmp"),
                        m_dir.filePath(QStringLiteral("bualani.bmp"))));
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

// Leaves the temporary directory before QTemporaryDir deletes it on destruction, as some platforms
// refuse to remove a current directory.
void TestSheetLayout::cleanupTestCase() {
    QDir::setCurrent(m_oldCurrent);
}

// The run state is shared, so without the reset a window, coding row or heading flag of one data
// row would still act in the next.
void TestSheetLayout::init() {
    resetRunState();
    m_report.reset();
}

CevapKagit2& TestSheetLayout::freshReport() {
    m_report = std::make_unique<CevapKagit2>();
    return *m_report;
}

// Formats a single record on a new report with the run state as it is at the call. The page comes
// back by value and stays usable after a later formatOne() has replaced the report.
FormattedPage TestSheetLayout::formatOne(const std::map<int, QString>& values) {
    CevapKagit2& report = freshReport();
    report.bind(records({record(values)}));
    return report.format(0);
}

// Upright D positions: character c (from 1) of a window at column C, row R has its box at x = 240
// * (C + c) - 450, y = 240 * R + 165. Its mark lies 50 further left at y = 240 * (R + bubble) +
// 165. For '4' at column 5, row 10 that is x = 240 * 6 - 500 = 940 and y = 240 * 15 + 165 = 3765.
void TestSheetLayout::placementOfOneCodingRow_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("ox");
    QTest::addColumn<double>("oy");
    QTest::addColumn<QString>("expected");

    // D window at column 5, row 10, digits, 3 characters, value 407: bubbles 5, 1 and 8.
    const QString dUpright = "Text166=940,3765 Text167=1180,2805 Text168=1420,4485 "
                             "Text50=990,2565 Text51=1230,2565 Text52=1470,2565";
    QTest::newRow("D upright") << "D" << 2 << "D" << 5 << 10 << Digits << "3"
                               << "407" << 0.0 << 0.0 << dUpright;
    // The first mark would stand at x 940 + 100.5 = 1040.5 and becomes 1040, the second at 1280.5
    // becomes 1280. Rounding halves upward would give 1041 and 1281.
    QTest::newRow("D upright, real offsets round half to even")
        << "D" << 2 << "D" << 5 << 10 << Digits << "3"
        << "407" << 100.5 << -20.0
        << "Text166=1040,3745 Text167=1280,2785 Text168=1520,4465 Text50=1090,2545 Text51=1330,2545 "
           "Text52=1570,2545";
    // The sheet is turned by 180 degrees: x is 11000 and y is 15286 minus the upright mark of the
    // mirrored place. The first of three characters takes the third column, 11000 - 1420 = 9580,
    // and bubble 5 of 10 takes bubble 6, 15286 - 4005 = 11281. The boxes lie one row of 240 above
    // bubble 1.
    QTest::newRow("D reversed") << "R" << 2 << "D" << 5 << 10 << Digits << "3"
                                << "407" << 0.0 << 0.0
                                << "Text166=9580,11281 Text167=9820,10321 Text168=10060,12001 "
                                   "Text50=9630,10081 Text51=9870,10081 Text52=10110,10081";
    // Offsets are subtracted on a reversed sheet: 9580 - 240 = 9340 and 11281 - 480 = 10801.
    QTest::newRow("D reversed, offsets move toward the top left")
        << "" << 2 << "D" << 5 << 10 << Digits << "3"
        << "407" << 240.0 << 480.0
        << "Text166=9340,10801 Text167=9580,9841 Text168=9820,11521 Text50=9390,9601 Text51=9630,9601 "
           "Text52=9870,9601";
    QTest::newRow("D upright paired") << "D" << 19 << "D" << 5 << 10 << Digits << "3"
                                      << "407" << 0.0 << 0.0 << dUpright;
    // The paired path differs when reversed: the marks stand 480 twips higher than in the unpaired
    // row, 10801 against 11281, and the boxes move down from 10081 to 12001.
    QTest::newRow("D reversed paired") << "R" << 19 << "D" << 5 << 10 << Digits << "3"
                                       << "407" << 0.0 << 0.0
                                       << "Text166=9580,10801 Text167=9820,9841 Text168=10060,11521 "
                                          "Text50=9630,12001 Text51=9870,12001 Text52=10110,12001";
    // Y window at column 3, row 20, ABCDE, 2 characters, value db: bubbles 4 and 2.
    const QString yUpright = "Text166=1180,5205 Text167=700,5445 Text50=1230,5205 Text51=750,5445";
    // A Y window swaps the roles: the bubble sets the column and the character the row. 'd' is
    // bubble 4 in the first row, so x = 240 * (3 + 4) - 500 = 1180 and y = 240 * 21 + 165 = 5205,
    // with its box 50 to the right on the same row.
    QTest::newRow("Y upright, lower case marked as upper") << "D" << 3 << "Y" << 3 << 20 << "ABCDE"
                                                           << "2"
                                                           << "db" << 0.0 << 0.0 << yUpright;
    // Both directions are mirrored: bubble 4 of 5 takes the place of bubble 2, 11000 - 700 =
    // 10300, and the first of two characters that of the second, 15286 - 5445 = 9841.
    QTest::newRow("Y reversed, box on its mark's row")
        << "R" << 3 << "Y" << 3 << 20 << "ABCDE"
        << "2"
        << "db" << 0.0 << 0.0 << "Text166=10300,9841 Text167=9820,10081 Text50=10350,9841 Text51=9870,10081";
    QTest::newRow("Y upright paired") << "D" << 20 << "Y" << 3 << 20 << "ABCDE"
                                      << "2"
                                      << "DB" << 0.0 << 0.0 << yUpright;
    QTest::newRow("Y reversed paired")
        << "R" << 20 << "Y" << 3 << 20 << "ABCDE"
        << "2"
        << "DB" << 0.0 << 0.0 << "Text166=9580,9361 Text167=10060,9121 Text50=9630,9361 Text51=10110,9121";
    // x = 240 * 11 - 500 = 2140 and y = 240 * 31 + 165 = 7605; the box stands one row of 240 above
    // the mark.
    QTest::newRow("K upright, on the window's bubble")
        << "D" << 5 << "K" << 10 << 30 << "X"
        << "1"
        << "x" << 0.0 << 0.0 << "Text166=2140,7605 Text50=2190,7365";
    QTest::newRow("K reversed") << "R" << 5 << "K" << 10 << 30 << "X"
                                << "1"
                                << "x" << 0.0 << 0.0 << "Text166=8860,7681 Text50=8910,7441";
    QTest::newRow("Turkish upper case: i is İ, ı is I")
        << "D" << 3 << "D" << 5 << 10 << "IİŞ"
        << "3"
        << "iış" << 0.0 << 0.0 << "Text166=940,3045 Text167=1180,2805 Text168=1420,3285";
    // Marks are dealt out without gaps: '7', the third character, gets the second mark object,
    // Text167, yet keeps its own column at x 1420. Boxes go by place in the window, so the blank
    // and the missing fourth character still take Text51 and Text53.
    QTest::newRow("blank and missing characters take no mark")
        << "D" << 2 << "D" << 5 << 10 << Digits << "4"
        << "4 7" << 0.0 << 0.0
        << "Text166=940,3765 Text167=1420,4485 Text168=- Text50=990,2565 Text51=1230,2565 Text52=1470,2565 "
           "Text53=1710,2565 Text54=-";
    // '0' stands at places 1 and 4 of the set, and both characters take bubble 1. The length of 2
    // cuts off "29", so there is no third mark or box.
    QTest::newRow("first occurrence of a doubled character, only N characters")
        << "D" << 2 << "D" << 5 << 10 << "0120"
        << "2"
        << "0029" << 0.0 << 0.0 << "Text166=940,2805 Text167=1180,2805 Text168=- Text52=-";
    QTest::newRow("character outside the set: box in its column, no mark")
        << "D" << 2 << "D" << 5 << 10 << Digits << "2"
        << "-1" << 0.0 << 0.0 << "Text166=1180,3045 Text167=- Text50=990,2565 Text51=1230,2565";
    // In a Y window the bubble decides the box's column, so 'X', which has no bubble, gets no box.
    // 'B' still takes the second box, Text51.
    QTest::newRow("Y character outside the set prints nothing")
        << "D" << 3 << "Y" << 3 << 20 << "ABCDE"
        << "2"
        << "XB" << 0.0 << 0.0 << "Text166=700,5445 Text167=- Text50=- Text51=750,5445";
    // The box would stand at y 165 - 500 = -335 and is brought to 0, while the mark keeps its
    // negative 240 + 165 - 500 = -95.
    QTest::newRow("box never above the page") << "D" << 2 << "D" << 5 << 0 << Digits << "1"
                                              << "0" << 0.0 << -500.0 << "Text166=940,-95 Text50=990,0";
    QTest::newRow("window type 0 places nothing") << "D" << 2 << "0" << 5 << 10 << Digits << "3"
                                                  << "407" << 0.0 << 0.0 << "Text166=- Text50=- Text51=-";
}

void TestSheetLayout::placementOfOneCodingRow() {
    QFETCH(QString, flag);
    QFETCH(int, kind);
    QFETCH(QString, type);
    QFETCH(int, firstColumn);
    QFETCH(int, firstRow);
    QFETCH(QString, charset);
    QFETCH(QString, length);
    QFETCH(QString, value);
    QFETCH(double, ox);
    QFETCH(double, oy);
    QFETCH(QString, expected);
    RunState& rs = runState();
    rs.FmtHeaderFlag = flag;
    rs.LeftOffsetTwips = ox;
    rs.TopOffsetTwips = oy;
    // Boxes appear only for a coding row whose heading flag is "1"; without this line the Text50
    // expectations would fail.
    rs.CodingHeadingFlag[1] = QStringLiteral("1");
    // window() takes the row before the column, the reverse of the data table's order.
    window(1, type, firstRow, firstColumn, charset, length);
    codingRow(1, kind, 1);
    const FormattedPage page = formatOne({{kind, value}});
    comparePlacement(page, expected);
    // QString::toUpper() ignores the locale and turns "i" into "I" where the sheet prints İ, so
    // the expected text is swapped. This works as long as no row's value starts with 'ı' or 'I'.
    const PageItem* box = page.find(QStringLiteral("Text50"));
    if (box && !value.isEmpty())
        QCOMPARE(box->text, value.left(1).toUpper() == u"I" ? QStringLiteral("İ") : value.left(1).toUpper());
}

// Characters beyond the limit still use up their mark and box: Text167 and Text168 stay hidden,
// and the next row begins at Text169 and Text53. Handing those objects on would shift the second
// row's numbers.
void TestSheetLayout::rightLimitHidesButUsesThePool() {
    // Columns 48, 49 and 50: the box column 240 * 49 - 450 = 11310 reaches the right limit.
    runState().CodingHeadingFlag[1] = QStringLiteral("1");
    runState().CodingHeadingFlag[2] = QStringLiteral("1");
    window(1, QStringLiteral("D"), 10, 47, Digits, QStringLiteral("3"));
    window(2, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("1"));
    codingRow(1, 2, 1);
    codingRow(2, 1, 2);
    comparePlacement(formatOne({{2, QStringLiteral("123")}, {1, QStringLiteral("5")}}),
                     "Text166=11020,3045 Text167=- Text168=- Text169=940,4005 "
                     "Text50=11070,2565 Text51=- Text52=- Text53=990,2565");
    // The paired path has no right limit.
    codingRow(1, 19, 1);
    comparePlacement(formatOne({{19, QStringLiteral("123")}, {1, QStringLiteral("5")}}),
                     "Text166=11020,3045 Text167=11260,3285 Text168=11500,3525 Text169=940,4005 "
                     "Text50=11070,2565 Text51=11310,2565 Text52=11550,2565 Text53=990,2565");
}

void TestSheetLayout::rightLimitAtTheBoxColumn_data() {
    QTest::addColumn<double>("ox");
    QTest::addColumn<QString>("expected");
    // Grid column 48: the box column is 240 * 48 - 450 = 11070 plus the left offset.
    QTest::newRow("box column 11157: printed") << 87.0 << "Text166=11107,3045 Text50=11157,2565";
    QTest::newRow("box column 11158: hidden") << 88.0 << "Text166=- Text50=-";
    // The limit is tested on the unrounded position: 11070 + 87.5 = 11157.5 still prints and is
    // then rounded to 11158, the value that is hidden when it comes up exactly.
    QTest::newRow("box column 11157.5: printed, then rounded")
        << 87.5 << "Text166=11108,3045 Text50=11158,2565";
}

void TestSheetLayout::rightLimitAtTheBoxColumn() {
    QFETCH(double, ox);
    QFETCH(QString, expected);
    runState().LeftOffsetTwips = ox;
    runState().CodingHeadingFlag[1] = QStringLiteral("1");
    window(1, QStringLiteral("D"), 10, 47, Digits, QStringLiteral("1"));
    codingRow(1, 2, 1);
    comparePlacement(formatOne({{2, QStringLiteral("1")}}), expected);
}

// CodingHeadingFlag counts coding rows, not table rows. With two text fields ahead, table row 3 is
// coding row 1, so flag 3 set and flag 1 cleared must print no box.
void TestSheetLayout::headingFlagShowsOrHidesTheBoxes() {
    RunState& rs = runState();
    rs.TextFieldCount = 2; // coding row 1 is FieldTable row 3
    rs.FieldTable[1][0] = 3;
    rs.FieldTable[2][0] = 4;
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("3"));
    codingRow(3, 2, 1);
    rs.CodingHeadingFlag[1] = QStringLiteral("0");
    rs.CodingHeadingFlag[3] = QStringLiteral("1");
    comparePlacement(formatOne({{2, QStringLiteral("407")}}),
                     "Text166=940,3765 Text167=1180,2805 Text168=1420,4485 Text50=- Text51=- Text52=-");
    rs.CodingHeadingFlag[1] = QStringLiteral("1");
    const FormattedPage page = formatOne({{2, QStringLiteral("407")}});
    comparePlacement(page, "Text166=940,3765 Text167=1180,2805 Text168=1420,4485 Text50=990,2565 "
                           "Text51=1230,2565 Text52=1470,2565");
    QCOMPARE(page.find(QStringLiteral("Text51"))->text, QStringLiteral("0"));
    QCOMPARE(page.find(QStringLiteral("Text51"))->frame.width(), 240);
}

// Kind 0 in row 2 closes the list, so row 3 prints nothing although its kind, window and value are
// filled in.
void TestSheetLayout::walkEndsAtTheFirstKindZero() {
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("1"));
    window(2, QStringLiteral("D"), 10, 20, Digits, QStringLiteral("1"));
    codingRow(1, 2, 1);
    codingRow(2, 0, 0);
    codingRow(3, 1, 2);
    comparePlacement(formatOne({{2, QStringLiteral("1")}, {1, QStringLiteral("1")}}),
                     "Text166=940,3045 Text167=-");
}

// A Cell takes a number or a text, which lets one table hold window numbers out of range beside
// one that is no number at all.
void TestSheetLayout::unusableWindowsPlaceNothing_data() {
    QTest::addColumn<brelunda::Cell>("windowNumber");
    QTest::addColumn<QString>("length");
    QTest::newRow("window 501") << brelunda::Cell(501) << "3";
    QTest::newRow("window -1") << brelunda::Cell(-1) << "3";
    QTest::newRow("window number not a number") << brelunda::Cell("üç") << "3";
    QTest::newRow("length empty") << brelunda::Cell(1) << "";
    QTest::newRow("length not a number") << brelunda::Cell(1) << "3a";
    QTest::newRow("length negative") << brelunda::Cell(1) << "-3";
    QTest::newRow("length beyond 16 bits") << brelunda::Cell(1) << "99999";
}

// Row 1 has to be passed over without using up pool objects. Row 2 then puts Text166 at x = 240 *
// 21 - 500 = 4540 and, for '9' in bubble 10, y = 240 * 20 + 165 = 4965.
void TestSheetLayout::unusableWindowsPlaceNothing() {
    QFETCH(brelunda::Cell, windowNumber);
    QFETCH(QString, length);
    runState().CodingHeadingFlag[2] = QStringLiteral("1");
    window(1, QStringLiteral("D"), 10, 5, Digits, length);
    window(2, QStringLiteral("D"), 10, 20, Digits, QStringLiteral("1"));
    codingRow(1, 2, windowNumber);
    codingRow(2, 1, 2);
    // The next row still starts at the first mark and the first box.
    comparePlacement(formatOne({{2, QStringLiteral("407")}, {1, QStringLiteral("9")}}),
                     "Text166=4540,4965 Text50=4590,2565 Text51=-");
}

// Five of the thousand characters fit the window: the fifth mark, Text170, stands at x 940 + 4 *
// 240 = 1900, and the fifth box is Text54.
void TestSheetLayout::longValuesUseOnlyTheirWindow() {
    runState().CodingHeadingFlag[1] = QStringLiteral("1");
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("5"));
    codingRow(1, 2, 1);
    const FormattedPage page = formatOne({{2, QString(1000, u'7')}});
    comparePlacement(page, "Text166=940,4485 Text167=1180,4485 Text168=1420,4485 Text169=1660,4485 "
                           "Text170=1900,4485 Text171=- Text54=1950,2565 Text55=-");
}

// The rows tie a flag's kind to its cover and its square: 34 to Picture1 and Text31, 35 to
// Picture3 and Text32, 36 to Picture4 and Text33, 39 to Picture7 and Text36. The picture numbers
// skip 2, so they do not run in step with the kinds.
void TestSheetLayout::coverOfASetFlag_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("windowNumber");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("square");
    QTest::addColumn<QPoint>("at"); // (-1, -1): not placed
    // A cover can stand at a negative x, as with window 0 below, so "not placed" is this exact
    // pair and not just a negative value.
    const QPoint none(-1, -1);
    // Window 3 starts at column 12, row 4: 240 * 12 - 590 = 2290, 240 * 4 + 300 = 1260.
    QTest::newRow("Kapama 1 set") << "D" << 34 << 3 << "1"
                                  << "Picture1"
                                  << "Text31" << QPoint(2290, 1260);
    QTest::newRow("Kapama 6 set") << "D" << 39 << 3 << "1"
                                  << "Picture7"
                                  << "Text36" << QPoint(2290, 1260);
    // Reversed, the upright place is taken from (10760, 14566): 10760 - 2290 = 8470 and 14566 -
    // 1260 = 13306.
    QTest::newRow("reversed") << "R" << 36 << 3 << "1"
                              << "Picture4"
                              << "Text33" << QPoint(8470, 13306);
    QTest::newRow("flag 0") << "D" << 34 << 3 << "0"
                            << "Picture1"
                            << "Text31" << none;
    QTest::newRow("flag blank") << "D" << 35 << 3 << " "
                                << "Picture3"
                                << "Text32" << none;
    QTest::newRow("window 0 covers from row 0, column 0") << "D" << 35 << 0 << "1"
                                                          << "Picture3"
                                                          << "Text32" << QPoint(-590, 300);
    QTest::newRow("window 501 places no cover") << "D" << 34 << 501 << "1"
                                                << "Picture1"
                                                << "Text31" << none;
    QTest::newRow("barcode with 1 places no cover") << "D" << 40 << 3 << "1"
                                                    << "Picture1"
                                                    << "Text31" << none;
}

void TestSheetLayout::coverOfASetFlag() {
    QFETCH(QString, flag);
    QFETCH(int, kind);
    QFETCH(int, windowNumber);
    QFETCH(QString, value);
    QFETCH(QString, picture);
    QFETCH(QString, square);
    QFETCH(QPoint, at);
    runState().FmtHeaderFlag = flag;
    window(3, QStringLiteral("D"), 4, 12, Digits, QStringLiteral("5"));
    codingRow(1, kind, windowNumber);
    CevapKagit2& report = freshReport();
    report.bind(records({record({{kind, value}})}));
    QPoint squareAt;
    // The square is suppressed, so its position is read from the section right after layout. This
    // handler takes the place of the layout's own and therefore has to call Section3_Format()
    // first. It holds references to locals, so the report must not be formatted once this test has
    // returned.
    report.Section3.setFormatHandler([&](const FormattingInfo& info) {
        report.layout().Section3_Format(info);
        const ReportObject& s = report.Section3.item(square);
        squareAt = QPoint(s.Left(), s.Top());
        QVERIFY(s.Suppress());
    });
    const FormattedPage page = report.format(0);
    const PageItem* cover = page.find(picture);
    // No row sets a second flag, so another cover on the page would mean that a kind drives the
    // wrong picture.
    for (const char* other : {"Picture1", "Picture3", "Picture4", "Picture5", "Picture6", "Picture7"})
        if (QString::fromLatin1(other) != picture)
            QVERIFY(!page.find(QString::fromLatin1(other)));
    if (at == QPoint(-1, -1)) {
        QVERIFY(!cover);
        QCOMPARE(squareAt, QPoint(0, 0));
        return;
    }
    QVERIFY(cover);
    QCOMPARE(cover->frame.topLeft(), at);
    QCOMPARE(squareAt, at);
}

// Kind 19 is paired with kind 34: a "0" in the first places Picture1 at the window of the second,
// which is found through the second's coding row. Without such a row there is no place to cover.
void TestSheetLayout::pairedZeroCoversThePartner_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QList<int>>("rows"); // kind per coding row
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QPoint>("at");
    const QPoint none(-1, -1);
    // The partner window starts at column 12, row 4: 240 * 12 - 450 = 2430, 240 * 4 = 960.
    QTest::newRow("Ders1k 0 covers Kapama 1")
        << "D" << QList<int>{19, 34} << QStringList{"0", " "} << QPoint(2430, 960);
    // The reversed x is reckoned from 2330, 240 * 12 - 550, and not from the upright 2430; y is
    // 14566 - 960 = 13606.
    QTest::newRow("reversed") << "R" << QList<int>{19, 34} << QStringList{"0", " "}
                              << QPoint(10760 - 2330, 13606);
    QTest::newRow("no partner row") << "D" << QList<int>{19} << QStringList{"0"} << none;
    QTest::newRow("Ders1k 1 covers nothing") << "D" << QList<int>{19, 34} << QStringList{"1", " "} << none;
    // Both rows drive the same Picture1, and the last to act wins: 34 puts it at (2290, 1260),
    // then 19 moves it to (2430, 960).
    QTest::newRow("later row decides: paired")
        << "D" << QList<int>{34, 19} << QStringList{"1", "0"} << QPoint(2430, 960);
    QTest::newRow("later row decides: own flag")
        << "D" << QList<int>{19, 34} << QStringList{"0", "1"} << QPoint(2290, 1260);
}

void TestSheetLayout::pairedZeroCoversThePartner() {
    QFETCH(QString, flag);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, values);
    QFETCH(QPoint, at);
    runState().FmtHeaderFlag = flag;
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("1"));
    window(3, QStringLiteral("D"), 4, 12, Digits, QStringLiteral("5"));
    std::map<int, QString> byKind;
    for (int i = 0; i < rows.size(); ++i) {
        // Kind 19 has window 1 and its partner window 3, so the expected position also tells whose
        // window the cover went to.
        codingRow(i + 1, rows[i], rows[i] == 19 ? 1 : 3);
        byKind[rows[i]] = values[i];
    }
    const FormattedPage page = formatOne(byKind);
    const PageItem* cover = page.find(QStringLiteral("Picture1"));
    if (at == QPoint(-1, -1)) {
        QVERIFY(!cover);
    } else {
        QVERIFY(cover);
        QCOMPARE(cover->frame.topLeft(), at);
    }
    // The paired field is marked like any field: its 0 or 1 fills its own bubble.
    QVERIFY(page.find(QStringLiteral("Text166")));
}

// One report serves all the steps, so what it remembers of the picture is tested along with the
// placement.
void TestSheetLayout::coverPicture() {
    window(3, QStringLiteral("D"), 4, 12, Digits, QStringLiteral("5"));
    codingRow(1, 34, 3);
    CevapKagit2& report = freshReport();
    report.Picture1.setHeight(1200); // the preview sizes covers to their window
    report.bind(records({record({{34, QStringLiteral("1")}}), record({{34, QStringLiteral("1")}})}));
    const PageItem* cover = nullptr;
    FormattedPage page = report.format(0);
    QVERIFY(cover = page.find(QStringLiteral("Picture1")));
    // 1200 twips are 5/6 inch, and 250 pixels on that make 300 per inch. At this density 1380
    // twips would hold 287 pixels, more than the bitmap's 230, so the width is not cut.
    QCOMPARE(cover->image.size(), QSize(230, 250)); // bualani.bmp, 230 x 400, bounded by 1380 x 1200 twips
    QCOMPARE(cover->frame.size(), QSize(1380, 1200));
    // The second record needs the same picture and must not cause a second decode.
    report.format(1);
    QCOMPARE(report.layout().pictureDecodes(), 1);

    // Without the file the cover keeps its blank design picture and is still placed.
    QVERIFY(QFile::rename(QStringLiteral("bualani.bmp"), QStringLiteral("bualani.keep")));
    // This report has decoded the picture before, so the blank expected below shows that the
    // earlier image is not reused once the file is gone.
    page = report.format(0);
    // Renamed back before the checks, because a failing check leaves the test at once and later
    // tests would miss the file.
    QVERIFY(QFile::rename(QStringLiteral("bualani.keep"), QStringLiteral("bualani.bmp")));
    QVERIFY(cover = page.find(QStringLiteral("Picture1")));
    QCOMPARE(cover->image.size(), QSize(1, 1));
    QCOMPARE(cover->frame.topLeft(), QPoint(2290, 1260));

    // Begins with the BM signature of a bitmap but has nothing usable after it, so the file opens
    // and the decoding fails.
    writeFile(QStringLiteral("bualani.bmp"), QByteArray("BM bozuk"));
    page = report.format(0);
    QVERIFY(cover = page.find(QStringLiteral("Picture1")));
    QCOMPARE(cover->image.size(), QSize(1, 1));
    // QFile::copy() does not overwrite, so the broken file has to go before the real picture is
    // put back for later tests.
    QVERIFY(QFile::remove(QStringLiteral("bualani.bmp")));
    QVERIFY(QFile::copy(QStringLiteral(RESOURCES_DIR "/bualani.bmp"), QStringLiteral("bualani.bmp")));
}

// photoPath() joins folder, key and ".jpg" with a single '/', turning backslashes in the folder
// into '/'. An empty path means no photo. It results from an empty key and from one that holds a
// separator or is "..", which keeps the file inside the folder. Blanks in a key are kept.
void TestSheetLayout::photoPath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::newRow("folder without separator") << "/srv/foto"
                                              << "12345"
                                              << "/srv/foto/12345.jpg";
    QTest::newRow("folder ending in /") << "/srv/foto/"
                                        << "12345"
                                        << "/srv/foto/12345.jpg";
    QTest::newRow("Windows folder ending in \\") << "C:\\Foto\\"
                                                 << "7"
                                                 << "C:/Foto/7.jpg";
    QTest::newRow("Windows folder") << "C:\\Foto"
                                    << "7"
                                    << "C:/Foto/7.jpg";
    QTest::newRow("empty folder") << ""
                                  << "7"
                                  << "/7.jpg";
    QTest::newRow("empty key") << "/srv/foto"
                               << ""
                               << "";
    QTest::newRow("key climbing out") << "/srv/foto"
                                      << "../../etc/passwd"
                                      << "";
    QTest::newRow("key with /") << "/srv/foto"
                                << "a/b"
                                << "";
    QTest::newRow("key with \\") << "/srv/foto"
                                 << "a\\b"
                                 << "";
    QTest::newRow("key ..") << "/srv/foto"
                            << ".."
                            << "";
    QTest::newRow("key with blanks") << "/srv/foto"
                                     << " 12"
                                     << "/srv/foto/ 12.jpg";
}

void TestSheetLayout::photoPath() {
    QFETCH(QString, folder);
    QFETCH(QString, key);
    QFETCH(QString, path);
    QCOMPARE(SheetLayout::photoPath(folder, key), path);
}

// A Code 128 text wraps its data in a start character, here Ì, and a check and a stop character;
// photoKey() takes the data out. "Ì1" is too short for that and "1Ì23" does not begin with Ì, so
// both come back unchanged.
void TestSheetLayout::photoKey_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");
    QTest::newRow("barcode text") << code128B(QStringLiteral("12345")) << "12345";
    QTest::newRow("barcode of empty data") << code128B(QString()) << "";
    QTest::newRow("plain value") << "12345"
                                 << "12345";
    QTest::newRow("two characters keep their form") << QStringLiteral("Ì1") << QStringLiteral("Ì1");
    QTest::newRow("start character inside") << QStringLiteral("1Ì23") << QStringLiteral("1Ì23");
}

void TestSheetLayout::photoKey() {
    QFETCH(QString, value);
    QFETCH(QString, key);
    QCOMPARE(SheetLayout::photoKey(value), key);
}

// The rows reach the same foto/12345.jpg in three ways: by a plain number, by a folder that
// already ends in a separator, and by a barcode text with that number as its data.
void TestSheetLayout::photoIsLoaded_data() {
    QTest::addColumn<int>("photoKind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("folderSuffix");
    QTest::newRow("Numara, folder without /") << 2 << "12345"
                                              << "";
    QTest::newRow("Numara, folder with /") << 2 << "12345"
                                           << "/";
    QTest::newRow("barcode field") << 40 << code128B(QStringLiteral("12345")) << "";
}

void TestSheetLayout::photoIsLoaded() {
    QFETCH(int, photoKind);
    QFETCH(QString, value);
    QFETCH(QString, folderSuffix);
    // mkdir() returns false once the folder exists, as it does from the second row on, so its
    // result is not checked. If the folder is really missing, writeFile() stops the run.
    QDir(m_dir.path()).mkdir(QStringLiteral("foto"));
    writeFile(m_dir.filePath(QStringLiteral("foto/12345.jpg")), jpeg(120, 160, Qt::darkBlue));
    RunState& rs = runState();
    rs.PictureFieldKind = photoKind;
    rs.PictureFolder = m_dir.filePath(QStringLiteral("foto")) + folderSuffix;
    CevapKagit2& report = freshReport();
    // The box gets its size before formatting. The image keeps its own 120 x 160 pixels and is not
    // scaled up to the box.
    report.Picture8.setWidth(1700);
    report.Picture8.setHeight(2268);
    report.bind(records({record({{photoKind, value}})}));
    const FormattedPage page = report.format(0);
    const PageItem* photo = page.find(QStringLiteral("Picture8"));
    QVERIFY(photo);
    QCOMPARE(photo->image.size(), QSize(120, 160));
}

void TestSheetLayout::badPhotosShowNoPicture_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("bytes"); // written as foto/<key>.jpg unless empty
    const QByteArray good = jpeg(400, 300, Qt::red);
    QTest::newRow("missing file") << "404" << QByteArray();
    QTest::newRow("text file named .jpg") << "metin" << QByteArray("bu bir fotoğraf değil");
    QTest::newRow("empty file") << "bos" << QByteArray("");
    QTest::newRow("JPEG cut short") << "kesik" << good.left(120);
    QTest::newRow("key reaching outside the folder") << "../disari" << QByteArray();
    QTest::newRow("empty key") << "" << QByteArray();
}

void TestSheetLayout::badPhotosShowNoPicture() {
    QFETCH(QString, key);
    QFETCH(QByteArray, bytes);
    QDir(m_dir.path()).mkdir(QStringLiteral("foto"));
    // A good JPEG just outside the folder: were the key "../disari" joined to the path, this
    // picture would load and the last check would fail.
    writeFile(m_dir.filePath(QStringLiteral("disari.jpg")), jpeg(50, 50, Qt::green));
    // Null and empty differ here: QByteArray() writes no file, while QByteArray("") is empty but
    // not null and writes a file of zero bytes. That keeps "missing file" and "empty file" apart.
    if (!bytes.isNull())
        writeFile(m_dir.filePath(QStringLiteral("foto/%1.jpg").arg(key)), bytes);
    RunState& rs = runState();
    rs.PictureFieldKind = 2;
    rs.PictureFolder = m_dir.filePath(QStringLiteral("foto"));
    const FormattedPage page = formatOne({{2, key}});
    const PageItem* photo = page.find(QStringLiteral("Picture8"));
    // The box stays on the page without an image; it is left out altogether only when there is no
    // photo field.
    QVERIFY(photo);
    QVERIFY(photo->image.isNull());
}

void TestSheetLayout::noPhotoFieldHidesThePhotoBox() {
    runState().PictureFieldKind = 0;
    CevapKagit2& report = freshReport();
    report.Picture8.setLeft(6000);
    report.Picture8.setTop(500);
    report.bind(records({record({})}));
    QVERIFY(!report.format(0).find(QStringLiteral("Picture8")));
}

void TestSheetLayout::marksPoolOverflowNeverReachesField1() {
    // 18 rows of ten digits need 180 marks; the pool holds 150.
    for (int r = 1; r <= 18; ++r) {
        // The windows start at columns 5, 16, 27 and 38. The last ends in grid column 48, whose
        // box column 11070 is inside the right limit, so no character drops out early and the
        // demand is a full 180.
        window(r, QStringLiteral("D"), 2 + 3 * (r % 6), 5 + 11 * (r / 6), Digits, QStringLiteral("10"));
        codingRow(r, r, r);
    }
    std::map<int, QString> values;
    for (int kind = 1; kind <= 18; ++kind)
        values[kind] = QStringLiteral("1234567890");
    CevapKagit2& report = freshReport();
    // Field1 gets a known place first, so a mark written over it after the pool's end would show
    // as a changed frame.
    report.Section3.item(QStringLiteral("Field1")).setLeft(700);
    report.Section3.item(QStringLiteral("Field1")).setTop(800);
    std::vector<int> told;
    report.layout().setCapacityHandler([&](int sheet) { told.push_back(sheet); });
    report.bind(records({record(values)}));
    const FormattedPage page = report.format(0);
    int marks = 0;
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Kind::Circle)
            ++marks;
    QCOMPARE(marks, SheetLayout::MarkPoolSize);
    const PageItem* field1 = page.find(QStringLiteral("Field1"));
    QVERIFY(field1);
    QCOMPARE(field1->frame, QRect(700, 800, 4800, 221));
    QCOMPARE(field1->text, QStringLiteral("1234567890"));
    // Thirty characters found no mark, yet the sheet is reported once. Sheets count from 1, so
    // record 0 is sheet 1.
    QCOMPARE(told, std::vector<int>{1});
}

void TestSheetLayout::boxOverflowPrintsNothingOfTheCharacter() {
    // Eight rows of ten characters with their boxes: 80 characters, 70 boxes.
    for (int r = 1; r <= 8; ++r) {
        window(r, QStringLiteral("D"), 2 + 3 * r, 5, Digits, QStringLiteral("10"));
        codingRow(r, r, r);
        // With its flag set a character needs a box as well as a mark, so the boxes run out first:
        // seven rows use up the 70 and row 8 gets none.
        runState().CodingHeadingFlag[r] = QStringLiteral("1");
    }
    std::map<int, QString> values;
    for (int kind = 1; kind <= 8; ++kind)
        values[kind] = QStringLiteral("1234567890");
    CevapKagit2& report = freshReport();
    std::vector<int> told;
    report.layout().setCapacityHandler([&](int sheet) { told.push_back(sheet); });
    report.bind(records({record(values)}));
    const FormattedPage page = report.format(0);
    int marks = 0;
    int boxes = 0;
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Circle)
            ++marks;
        // The 70 boxes are Text50 to Text119; the limit of 120 keeps the marks, which start at
        // 166, out of this count.
        if (item.name.startsWith(u"Text") && item.name.mid(4).toInt() < 120 && !item.text.isEmpty())
            ++boxes;
    }
    QCOMPARE(boxes, SheetLayout::BoxCount);
    // A character without a box gets no mark either, although 80 of the 150 marks are still free.
    QCOMPARE(marks, SheetLayout::BoxCount);
    QVERIFY(!page.find(QStringLiteral("Text236"))); // the 71st mark
    QCOMPARE(told, std::vector<int>{1});
}

// The records need 200, 1 and 151 marks, so sheets 1 and 3 exceed the pool of 150, the latter by a
// single mark. No heading flag is set, which keeps the smaller box pool out of the test.
void TestSheetLayout::capacityIsReportedOncePerSheet() {
    // A Y window has no right limit: every character of it needs a mark.
    window(1, QStringLiteral("Y"), 10, 5, Digits, QStringLiteral("200"));
    codingRow(1, 2, 1);
    CevapKagit2& report = freshReport();
    std::vector<int> told;
    report.layout().setCapacityHandler([&](int sheet) { told.push_back(sheet); });
    report.bind(records({record({{2, QString(200, u'1')}}), record({{2, QStringLiteral("1")}}),
                         record({{2, QString(151, u'2')}})}));
    report.format(0);
    report.format(1);
    // Sheets 1 and 3 are formatted twice, but only their first formatting reports them.
    report.format(0);
    report.format(2);
    report.format(2);
    QCOMPARE(told, (std::vector<int>{1, 3}));
    // Clears the memory of reported sheets, so sheet 3 is reported once more.
    report.layout().forgetCapacityReports();
    report.format(2);
    QCOMPARE(told, (std::vector<int>{1, 3, 3}));
    QCOMPARE(SheetLayout::capacityMessage(3),
             QStringLiteral("3. kağıtta kodlama alanları kapasiteyi aşıyor; fazla karakterler basılmadı."));
}

// What the first record left behind must not show on the second sheet: three further marks, the
// box texts and the cover. '9' is bubble 10, at y = 240 * 20 + 165 = 4965.
void TestSheetLayout::twoRecordsInARow() {
    RunState& rs = runState();
    rs.CodingHeadingFlag[1] = QStringLiteral("1");
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("4"));
    window(3, QStringLiteral("D"), 4, 12, Digits, QStringLiteral("5"));
    codingRow(1, 2, 1);
    codingRow(2, 34, 3);
    CevapKagit2& report = freshReport();
    report.bind(records({record({{2, QStringLiteral("4071")}, {34, QStringLiteral("1")}}),
                         record({{2, QStringLiteral("9")}, {34, QStringLiteral(" ")}})}));
    report.format(0);
    const FormattedPage second = report.format(1);
    comparePlacement(second, "Text166=940,4965 Text167=- Text50=990,2565 Text51=1230,2565 Picture1=-");
    // Boxes span the window's full length of 4, so Text51 is still placed but must no longer hold
    // the '0' of 4071.
    QCOMPARE(second.find(QStringLiteral("Text51"))->text, QString());
}

// A page may depend on its record and the run state, not on the record formatted before it. Both
// reports share the run state and differ in the order of their records.
void TestSheetLayout::randomAccessEqualsSequentialRun() {
    RunState& rs = runState();
    rs.CodingHeadingFlag[1] = QStringLiteral("1");
    rs.PictureFieldKind = 2;
    rs.PictureFolder = m_dir.filePath(QStringLiteral("foto"));
    QDir(m_dir.path()).mkdir(QStringLiteral("foto"));
    // Record 0 has the key "1" and so a photo. The keys 2, 3333 and blank have no file here, so a
    // photo kept from an earlier record would show up in the comparison.
    writeFile(m_dir.filePath(QStringLiteral("foto/1.jpg")), jpeg(30, 40, Qt::black));
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("4"));
    window(2, QStringLiteral("Y"), 20, 3, QStringLiteral("ABCDE"), QStringLiteral("3"));
    window(3, QStringLiteral("D"), 4, 12, Digits, QStringLiteral("5"));
    codingRow(1, 2, 1);
    codingRow(2, 3, 2);
    codingRow(3, 34, 3);
    codingRow(4, 19, 1);
    std::vector<std::vector<QString>> rows{
        record({{2, QStringLiteral("1")}, {3, QStringLiteral("ABE")}, {34, QStringLiteral("1")}}),
        record({{2, QStringLiteral("2")}, {3, QStringLiteral("c")}, {19, QStringLiteral("0")}}),
        record({{2, QStringLiteral("3333")}, {3, QStringLiteral("")}}),
        record({{2, QStringLiteral(" ")}, {19, QStringLiteral("77")}}),
    };
    CevapKagit2 sequential;
    sequential.bind(records(rows));
    std::vector<QStringList> inOrder;
    for (int i = 0; i < 4; ++i)
        inOrder.push_back(describe(sequential.format(i)));
    CevapKagit2& random = freshReport();
    random.bind(records(rows));
    // Records 0 and 1 come up twice with different predecessors, 0 after 3 and after 1, 1 after 2
    // and after 3, so leftovers would show as a differing line.
    for (int i : {3, 0, 2, 1, 3, 1, 0})
        QCOMPARE(describe(random.format(i)), inOrder[i]);
}

// One bound report is formatted three times with the run state changed in between. '0' is bubble
// 1: upright x is 940 + 567 = 1507, reversed it is 11000 - 940 - 567 = 9493, with y = 15286 - 4965
// = 10321.
void TestSheetLayout::runStateIsReadAtEveryRecord() {
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("1"));
    codingRow(1, 2, 1);
    CevapKagit2& report = freshReport();
    report.bind(records({record({{2, QStringLiteral("0")}})}));
    comparePlacement(report.format(0), "Text166=940,2805");
    runState().LeftOffsetTwips = 567.0;
    comparePlacement(report.format(0), "Text166=1507,2805");
    runState().FmtHeaderFlag = QStringLiteral("d"); // only an upper-case D is upright
    comparePlacement(report.format(0), "Text166=9493,10321");
}

// Tests the ink on the page and not the layout's numbers: the sheet is printed to PDF, turned into
// an image and sampled at bubble centres.
void TestSheetLayout::marksPrintAsFilledBubbles() {
    if (!pdftools::available())
        QSKIP("poppler-utils not installed");
    window(1, QStringLiteral("D"), 10, 5, Digits, QStringLiteral("3"));
    codingRow(1, 2, 1);
    CevapKagit2& report = freshReport();
    report.bind(records({record({{2, QStringLiteral("407")}})}));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
    printer.setOutputFileName(pdf);
    QVERIFY(report.printTo(printer, 1, false).ok);
    const QImage page = pdftools::rasterise(pdf, 1, 144); // 10 twips a pixel
    // A 14 pt bubble is centred 105 twips right of and 140 twips below its mark's corner; the
    // section's corner lies 567 twips from the paper's left edge and 710 from its top.
    const auto grey = [&](int x, int y) { return qGray(page.pixel((567 + x) / 10, (710 + y) / 10)); };
    // These are the marks of 407 from the placement test. For the first, the sampled pixel is
    // ((567 + 1045) / 10, (710 + 3905) / 10) = (161, 461).
    for (const QPoint corner : {QPoint(940, 3765), QPoint(1180, 2805), QPoint(1420, 4485)}) {
        const QPoint centre = corner + QPoint(105, 140);
        // Dark is below 60 and empty above 200; the gap between them allows for smoothing by the
        // rasteriser.
        QVERIFY(grey(centre.x(), centre.y()) < 60);
        QVERIFY(grey(centre.x(), centre.y() - 240) > 200); // the bubble above stays empty
    }
    QVERIFY(grey(940 + 105, 3045 + 140) > 200); // bubble 2 of column 1 is not filled
}

QTEST_MAIN(TestSheetLayout)
#include "test_sheetlayout.moc"
