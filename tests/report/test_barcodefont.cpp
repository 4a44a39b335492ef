/*
 * Checks that a Code 128 barcode survives the whole way from encoded text through the font and the
 * report to a printed page. The font is installed first, because the printed rows need it to draw
 * bars. Each data row is then encoded, bound to kind 40, printed to PDF, rasterised at 300 dpi and
 * read back with zbarimg. The PDF and image names are fixed, so each row overwrites the last one's
 * files.
 */
#include "BarcodeFont.h"
#include "CevapKagit2.h"
#include "SheetFixture.h"
#include "engine/PdfTools.h"

#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace brelunda;
using namespace sheetfixture;

namespace {

QString decode(const QString& png) {
    return pdftools::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).trimmed();
}

} // namespace

class TestBarcodeFont : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void checkCharacters();
    void buildCopiesTheFontBesideTheExecutables();
    void code128NamesTheLoadedFont();
    void printedBarcodeDecodesToItsData_data();
    void printedBarcodeDecodesToItsData();

private:
    QTemporaryDir m_dir;
};

void TestBarcodeFont::initTestCase() {
    resetRunState();
    QVERIFY2(BarcodeFont::install(), "no barcode font: run scripts/install-deps.sh");
}

void TestBarcodeFont::checkCharacters() {
    // The check character is 104 for the start plus each value times its place: 104 + 65 + 2 x 66
    // + 3 x 67 = 502, and 502 mod 103 = 90, which prints as character 90 + 32, the z.
    QCOMPARE(code128B(QStringLiteral("abc")), QStringLiteral("Ìabc") + QChar(u'z') + QStringLiteral("Î"));
    // 104 + 17 + 2 x 16 + 3 x 16 = 201 leaves 98. Values above 94 are shifted by 100 instead of
    // 32, hence 198. Index 4 follows the start character and three digits.
    QCOMPARE(code128B(QStringLiteral("100")).at(4).unicode(), 198);
    // Without data the sum is the start value alone: 104 mod 103 = 1, character 33.
    QCOMPARE(code128B(QString()), QStringLiteral("Ì!Î"));
}

void TestBarcodeFont::buildCopiesTheFontBesideTheExecutables() {
    const QString copied = QStringLiteral(BUILD_BIN_DIR "/fonts/") + BarcodeFont::fileNames().first();
    QVERIFY2(QFile::exists(copied), qPrintable(copied));
    QVERIFY(BarcodeFont::install({QStringLiteral(BUILD_BIN_DIR "/fonts")}));
}

void TestBarcodeFont::code128NamesTheLoadedFont() {
    QCOMPARE(BarcodeFont::loadedFamily(), QStringLiteral("Libre Barcode 128"));
    QFont font(QString::fromLatin1(BarcodeFont::Family));
    font.setPixelSize(960);
    QCOMPARE(QFontInfo(font).family(), BarcodeFont::loadedFamily());
}

void TestBarcodeFont::printedBarcodeDecodesToItsData_data() {
    QTest::addColumn<QString>("data");
    QTest::newRow("letters and digits") << "ABC-123";
    QTest::newRow("check character above 94") << "100";
    QTest::newRow("lower case") << "abc";
    QTest::newRow("student number") << "2024000123";
}

void TestBarcodeFont::printedBarcodeDecodesToItsData() {
    QFETCH(QString, data);
    if (!pdftools::available() || QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("poppler-utils or zbar-tools not installed");
    CevapKagit2 report;
    // The preview places the barcode like a text field of kind 40.
    ReportObject& barcode = report.Section3.item(QStringLiteral("Field40"));
    barcode.setLeft(1134);
    barcode.setTop(1417);
    report.bind(records({record({{40, code128B(data)}})}));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath(QStringLiteral("barcode.pdf"));
    printer.setOutputFileName(pdf);
    const PrintOutcome outcome = report.printTo(printer, 1, false);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    const QImage page = pdftools::rasterise(pdf, 1, 300);
    QVERIFY(!page.isNull());
    const QString png = m_dir.filePath(QStringLiteral("barcode.png"));
    QVERIFY(page.save(png));
    // zbarimg puts the symbology before the data and leaves out the start, check and stop
    // characters.
    QCOMPARE(decode(png), QStringLiteral("CODE-128:") + data);
}

QTEST_MAIN(TestBarcodeFont)
#include "test_barcodefont.moc"
