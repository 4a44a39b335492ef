/*
 * Prints a small report to PDF and inspects the result with the poppler tools: page rasters for
 * shapes, extracted text for page order, and file information for paper size. ShapeReport supplies
 * the layout, sheets() the records, and printToPdf() joins them to a QPrinter; each record gives
 * one page. The remaining tests cover refused printers, failure messages and a real CUPS queue.
 * Positions are in twips from the paper's corner, and reports must be bound to a source before
 * they have pages to print.
 */
#include "../CupsQueue.h"
#include "PagePainter.h"
#include "PdfTools.h"
#include "Report.h"
#include "ReportError.h"
#include "VectorSource.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace brelunda;

namespace {

// A sheet with two bubbles, a square, a black picture and the record's number as text, in a
// details section whose corner lies at `origin` on the paper.
struct ShapeReport : Report {
    explicit ShapeReport(QPoint origin = QPoint()) {
        // The data field is declared before the report field that shows it, because addField
        // refuses a data field the report does not know.
        addDataField(QStringLiteral("No"), 10);
        // The section is 11070 twips high, yet the picture and the number lie below that. The
        // tests expect both on the paper, so objects must not be cut at the section's height.
        ReportSection& d = addDetailsSection(QStringLiteral("Section3"), QStringLiteral("D"), 11070);
        d.setOrigin(origin);
        const ReportFont mark{QStringLiteral("Wingdings"), 14, true};
        d.addText(QStringLiteral("MarkA"), QStringLiteral("l"), mark, QRect(1000, 2000, 240, 300));
        d.addText(QStringLiteral("MarkB"), QStringLiteral("l"), mark, QRect(5000, 9000, 240, 300));
        d.addText(QStringLiteral("Square"), QStringLiteral("n"), {QStringLiteral("Wingdings"), 96, true},
                  QRect(7000, 1000, 1380, 1700));
        QImage black(8, 8, QImage::Format_RGB32);
        black.fill(Qt::black);
        d.addPicture(QStringLiteral("Block"), QRect(2000, 12000, 1440, 720)).setPicture(black);
        d.addField(QStringLiteral("No"), QStringLiteral("No"), {QStringLiteral("Arial"), 12, true},
                   QRect(1000, 15000, 4800, 265));
    }
};

// One row per page, with the single column that ShapeReport declares: sheets(3) gives Sayfa1,
// Sayfa2 and Sayfa3. The result is shared so that a test can still set failingRow on it.
std::shared_ptr<VectorSource> sheets(int n) {
    std::vector<std::vector<QString>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({QStringLiteral("Sayfa%1").arg(i)});
    return std::make_shared<VectorSource>(rows);
}

// Darkness of the pixel at a point given in twips, on a page rasterised at 144 dpi (10 twips/px).
int grey(const QImage& page, double xTwips, double yTwips) {
    // The result is a brightness, 0 for black and 255 for white. The tests therefore ask for low
    // values inside a shape and high values on bare paper.
    return qGray(page.pixel(int(xTwips / 10), int(yTwips / 10)));
}

// Without a range the whole report is printed. The printer is local, so it is gone, and its file
// finished, before the caller reads the PDF.
PrintOutcome printToPdf(Report& report, const QString& path, int copies = 1, bool collate = false,
                        std::optional<PageRange> range = std::nullopt) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return report.printTo(printer, copies, collate, range);
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bubblesAreFilledWhereTheyArePlaced_data();
    void bubblesAreFilledWhereTheyArePlaced();
    void pagesAreVectorOutput();
    void copiesAndRanges_data();
    void copiesAndRanges();
    void landscapeTurnsThePaper();
    void failuresAreReported();
    void printerChoice();
    void printsOnTheCupsQueue();

private:
    QTemporaryDir m_dir;
};

// QtTest runs this before the test functions, and a skip here skips them too, since they read
// their output through these tools.
void TestPrinting::initTestCase() {
    if (!pdftools::available())
        QSKIP("poppler-utils (pdftoppm, pdfinfo) not installed");
}

void TestPrinting::bubblesAreFilledWhereTheyArePlaced_data() {
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("section at the paper's corner") << QPoint();
    // An offset origin shows that the section's position is added to each object exactly once.
    QTest::newRow("section 567, 710 into the paper") << QPoint(567, 710);
}

void TestPrinting::bubblesAreFilledWhereTheyArePlaced() {
    QFETCH(QPoint, origin);
    ShapeReport report(origin);
    report.bind(sheets(1));
    const QString pdf = m_dir.filePath(QStringLiteral("shapes.pdf"));
    const PrintOutcome outcome = printToPdf(report, pdf);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(outcome.pagesPrinted, 1);
    const QImage raster = pdftools::rasterise(pdf, 1, 144);
    // A4 (595 x 842 points) at 144 dpi; positions are measured from the paper's corner.
    QCOMPARE(raster.size(), QSize(1190, 1684));
    // Darkness at a point of the section.
    const auto shade = [&](double x, double y) { return grey(raster, origin.x() + x, origin.y() + y); };
    // 14 pt circle: 168 twips across, centred 105 twips right of and 140 below its frame's corner.
    QVERIFY(shade(1105, 2140) < 60);
    // The circle's radius is 84 twips, so a point 60 from the centre is inside and one 120 away is
    // outside.
    QVERIFY(shade(1105 + 60, 2140) < 60);
    QVERIFY(shade(1105 + 120, 2140) > 200);
    QVERIFY(shade(1105, 2140 - 120) > 200);
    QVERIFY(shade(5105, 9140) < 60);
    // 96 pt square: 1344 twips, centred at (7720, 1960).
    QVERIFY(shade(7720, 1960) < 60);
    // Half the side is 672 twips: 640 along both axes still hits the corner area, which a circle
    // of that width would leave white, while 720 is past the edge.
    QVERIFY(shade(7720 - 640, 1960 + 640) < 60);
    QVERIFY(shade(7720 - 720, 1960) > 200);
    // The picture fills its frame.
    QVERIFY(shade(2050, 12050) < 60);
    // The frame spans x 2000 to 3440 and y 12000 to 12720. The two dark points lie near opposite
    // corners, so the 8 x 8 picture must have been stretched over the whole frame; x 3500 is just
    // outside.
    QVERIFY(shade(3400, 12680) < 60);
    QVERIFY(shade(3500, 12360) > 200);
    QVERIFY(shade(100, 100) > 200);
    QCOMPARE(pdftools::pageTexts(pdf), QStringList{QStringLiteral("Sayfa1")});
    // The text's box starts where its frame does.
    const std::optional<pdftools::TextBox> number =
        pdftools::findWord(pdftools::textBoxes(pdf, 1), QStringLiteral("Sayfa1"));
    QVERIFY(number);
    // PDF points times 20 are twips. The tolerance of 10 twips is half a point, or one pixel of
    // the raster above.
    QVERIFY(QLineF(number->points.topLeft() * 20, QPointF(origin + QPoint(1000, 15000))).length() < 10);
}

void TestPrinting::pagesAreVectorOutput() {
    ShapeReport report;
    report.bind(sheets(2));
    const QString pdf = m_dir.filePath(QStringLiteral("vector.pdf"));
    QVERIFY(printToPdf(report, pdf).ok);
    // Only the picture object is an image; bubbles and texts stay shapes and fonts.
    const QStringList images = pdftools::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 2 + 2); // two header lines, one picture per page
    // The listed size is the picture's own 8 x 8 pixels, so it is embedded as given and not
    // resampled to its frame.
    QVERIFY(images.last().contains(QStringLiteral("    8     8 ")));
}

// Pages are counted from 1 and both ends of a range are included. A `first` of 0 means that no
// range is passed. `pages` lists the sheets in the order they must come out, copies included.
void TestPrinting::copiesAndRanges_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("pages");
    QTest::newRow("all, once") << 1 << false << 0 << 0 << "1 2 3";
    QTest::newRow("two copies, not collated") << 2 << false << 0 << 0 << "1 1 2 2 3 3";
    QTest::newRow("two copies, collated") << 2 << true << 0 << 0 << "1 2 3 1 2 3";
    QTest::newRow("pages 2 to 3") << 1 << false << 2 << 3 << "2 3";
    QTest::newRow("page 2 alone") << 1 << false << 2 << 2 << "2";
    // The end of the range is cut to the last page, here 3, instead of being refused.
    QTest::newRow("last page past the end") << 1 << false << 2 << 32767 << "2 3";
    QTest::newRow("copies of a range") << 3 << false << 3 << 3 << "3 3 3";
    QTest::newRow("no copies count as one") << 0 << false << 0 << 0 << "1 2 3";
}

void TestPrinting::copiesAndRanges() {
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, pages);
    ShapeReport report;
    report.bind(sheets(3));
    const QString pdf = m_dir.filePath(QStringLiteral("copies.pdf"));
    std::optional<PageRange> range;
    if (first > 0)
        range = PageRange{first, last};
    const PrintOutcome outcome = printToPdf(report, pdf, copies, collate, range);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QStringList expected;
    for (const QString& p : pages.split(u' '))
        expected << QStringLiteral("Sayfa") + p;
    QCOMPARE(pdftools::pageTexts(pdf), expected);
    // The count is of printed sheets, not of distinct pages: two copies of three pages give 6.
    QCOMPARE(outcome.pagesPrinted, int(expected.size()));
}

// Orientation 1 is portrait and 2 is landscape. Other values return false and leave the setting
// alone. The same report is printed both ways, so a change must also work after an earlier print.
void TestPrinting::landscapeTurnsThePaper() {
    ShapeReport report;
    report.bind(sheets(1));
    QVERIFY(!report.setOrientation(0));
    QVERIFY(!report.setOrientation(3));
    QCOMPARE(report.orientation(), 1);
    QVERIFY(report.setOrientation(2));
    const QString pdf = m_dir.filePath(QStringLiteral("landscape.pdf"));
    QVERIFY(printToPdf(report, pdf).ok);
    QCOMPARE(pdftools::info(pdf, QStringLiteral("Page size")), QStringLiteral("842 x 595 pts (A4)"));
    QVERIFY(report.setOrientation(1));
    QVERIFY(printToPdf(report, pdf).ok);
    QCOMPARE(pdftools::info(pdf, QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
}

void TestPrinting::failuresAreReported() {
    ShapeReport report;
    report.bind(sheets(3));
    PrintOutcome outcome = printToPdf(report, QStringLiteral("/nonexistent-folder/x/out.pdf"));
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.message.startsWith(QStringLiteral("Yazıcı açılamadı")));

    // The report has three pages, so 4 to 5 selects nothing. A reversed range fails as well.
    outcome = printToPdf(report, m_dir.filePath(QStringLiteral("range.pdf")), 1, false, PageRange{4, 5});
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QStringLiteral("Yazdırılacak sayfa yok."));
    outcome = printToPdf(report, m_dir.filePath(QStringLiteral("range.pdf")), 1, false, PageRange{3, 2});
    QVERIFY(!outcome.ok);

    auto source = sheets(3);
    // failingRow counts from 0, so row 1 is the second page, the one the message names. The first
    // page can still be prepared; printing stops at the failure.
    source->failingRow = 1;
    report.bind(source);
    outcome = printToPdf(report, m_dir.filePath(QStringLiteral("broken.pdf")));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QStringLiteral("2. sayfa hazırlanamadı; yazdırma durduruldu."));

    // This report was never bound to a source. It must answer with the ordinary message for no
    // pages.
    ShapeReport empty;
    outcome = printToPdf(empty, m_dir.filePath(QStringLiteral("empty.pdf")));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, QStringLiteral("Yazdırılacak sayfa yok."));
}

void TestPrinting::printerChoice() {
    ShapeReport report;
    report.bind(sheets(1));
    QVERIFY(!report.selectPrinter(QStringLiteral("winspool"), QStringLiteral("Böyle Bir Yazıcı Yok"),
                                  QStringLiteral("Ne00:")));
    QVERIFY(!report.selectPrinter(QString(), QString(), QString()));
    QCOMPARE(report.printerName(), QString());
    const QString queue = cupsqueue::name();
    // The checks above need no printer and run everywhere; those below need the queue and are left
    // out without it.
    if (QPrinterInfo::printerInfo(queue).isNull())
        return;
    QVERIFY(report.selectPrinter(QStringLiteral("cups"), queue, QStringLiteral("cups-pdf:/")));
    // A refused choice must keep the earlier one, so name and port are read again afterwards.
    QVERIFY(!report.selectPrinter(QStringLiteral("cups"), QStringLiteral("Böyle Bir Yazıcı Yok"), QString()));
    QCOMPARE(report.printerName(), queue);
    QCOMPARE(report.printerPort(), QStringLiteral("cups-pdf:/"));
}

void TestPrinting::printsOnTheCupsQueue() {
    const QPrinterInfo info = QPrinterInfo::printerInfo(cupsqueue::name());
    // Where the queue is required its absence is a failure; elsewhere the test is only skipped.
    if (info.isNull()) {
        if (cupsqueue::mustExist())
            QFAIL("the CUPS PDF queue is missing (scripts/start-printer.sh)");
        QSKIP("no CUPS PDF queue on this machine");
    }
    ShapeReport report;
    report.bind(sheets(2));
    QPrinter printer(info, QPrinter::HighResolution);
    // The unique title is what waitForJob uses to find the output of this job among others.
    const QString title = cupsqueue::uniqueTitle(QStringLiteral("reportengine"));
    printer.setDocName(title);
    const PrintOutcome outcome = report.printTo(printer, 2, false);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    const QString pdf = cupsqueue::waitForJob(title);
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
    // Two records in two copies make four pages.
    QCOMPARE(pdftools::pageCount(pdf), 4);
    const QImage page = pdftools::rasterise(pdf, 1, 144);
    QVERIFY(grey(page, 1105, 2140) < 80);
    QVERIFY(grey(page, 1105 + 120, 2140) > 200);
    // A failed check returns before this line, so the PDF then stays behind for inspection.
    QFile::remove(pdf);
}

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
