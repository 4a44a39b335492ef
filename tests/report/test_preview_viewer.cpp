/*
 * Checks how SheetViewer pages through a report with one record to a page, and which pages it
 * formats and which records it reads on the way. open() binds generated records to a
 * CountingReport, shows a viewer and hands it the report; a test then moves about by call, button,
 * key or page box. The record source and the details handler log the indexes that reach them, and
 * tests compare those logs with the pages visited. Pages count from 1, records from 0. cleanup()
 * drops the viewer before the report, because the viewer was given a bare pointer to it.
 */
#include "Report.h"
#include "ReportError.h"
#include "SheetViewer.h"
#include "Twips.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace brelunda;

namespace {

// Records made when asked for, so a report of many students costs nothing until a page is shown.
class GeneratedRecords : public RecordSource {
public:
    explicit GeneratedRecords(int count) : m_count(count) {}
    int count() const override { return m_count; }
    std::vector<QString> row(int index) override {
        // Logged before the check below, so a read that throws appears in the log as well.
        reads << index;
        if (index == failing)
            throw ReportError(ReportErrorCode::NoRecord, QStringLiteral("unreadable"));
        return {QStringLiteral("Öğrenci %1").arg(index + 1)};
    }
    QList<int> reads;
    // Index of the record whose read throws; -1 matches no record.
    int failing = -1;

private:
    int m_count;
};

// A one-field report whose details handler logs the records it formats; its details section's
// corner lies at `origin` on the paper.
class CountingReport : public Report {
public:
    explicit CountingReport(QPoint origin = QPoint()) {
        addDataField(QStringLiteral("Ad"), 50);
        ReportSection& d = addDetailsSection(QStringLiteral("Section3"), QStringLiteral("D"), 11070);
        d.setOrigin(origin);
        d.addField(QStringLiteral("Field3"), QStringLiteral("Ad"), {QStringLiteral("Arial"), 10, true},
                   QRect(1440, 720, 4800, 221));
        // A filled circle of 1 inch at 1 inch from the corner, to find on the screen.
        d.addText(QStringLiteral("Text166"), QStringLiteral("l"), {QStringLiteral("Wingdings"), 72, false},
                  QRect(1440, 1440, 1440, 1440));
        // The handler captures `this`, so the report must stay at its address; open() keeps it on
        // the heap for that reason.
        d.setFormatHandler([this](const FormattingInfo& info) { formatted << info.recordIndex; });
    }
    QList<int> formatted;
};

// A missing name or a wrong type ends the program through qFatal(), so callers use the result
// without a null check.
template <typename T> T* child(QWidget* w, const QString& name) {
    T* c = w->findChild<T*>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

} // namespace

class TestPreviewViewer : public QObject {
    Q_OBJECT

    std::unique_ptr<CountingReport> m_report;
    // Held here as well as handed to the report, so that a test can set `failing` or look at
    // `reads` after the binding.
    std::shared_ptr<GeneratedRecords> m_records;
    std::unique_ptr<SheetViewer> m_viewer;

    // Expects both pointers empty, as cleanup() leaves them: replacing m_report destroys the
    // earlier report, and a viewer still around would point at it. The records are bound before
    // viewReport(), which already formats the first page from them.
    void open(int students, QPoint origin = QPoint()) {
        m_report = std::make_unique<CountingReport>(origin);
        m_records = std::make_shared<GeneratedRecords>(students);
        m_report->bind(m_records);
        m_viewer = std::make_unique<SheetViewer>();
        m_viewer->resize(900, 700);
        m_viewer->show();
        m_viewer->setReport(m_report.get());
        m_viewer->viewReport();
    }

    // Call it only while a page is shown, since shownPage() is null without one. A page without
    // the field gives an empty string.
    QString shownName() const {
        const PageItem* item = m_viewer->shownPage()->find(QStringLiteral("Field3"));
        return item ? item->text : QString();
    }

private slots:
    void cleanup() {
        m_viewer.reset();
        m_report.reset();
    }

    void opensOnTheFirstSheetFormattingOnlyIt() {
        open(10000);
        QCOMPARE(m_viewer->pageCount(), 10000);
        QCOMPARE(m_viewer->currentPage(), 1);
        QCOMPARE(m_report->formatted, QList<int>{0});
        QCOMPARE(m_records->reads, QList<int>{0});
        QCOMPARE(shownName(), QStringLiteral("Öğrenci 1"));
        QCOMPARE(child<QLabel>(m_viewer.get(), QStringLiteral("pageTotal"))->text(),
                 QStringLiteral("/ 10000"));
    }

    void jumpsWithoutFormattingThePagesBefore() {
        open(10000);
        m_viewer->showPage(9000);
        // Page 9000 is record 8999, and the record's text adds 1 again, giving "Öğrenci 9000". The
        // 0 comes from open().
        QCOMPARE(m_report->formatted, (QList<int>{0, 8999}));
        QCOMPARE(shownName(), QStringLiteral("Öğrenci 9000"));
        // Painting again formats nothing more.
        m_viewer->grab();
        m_viewer->grab();
        QCOMPARE(m_report->formatted.size(), 2);
    }

    void navigation() {
        open(5);
        auto* first = child<QToolButton>(m_viewer.get(), QStringLiteral("firstPage"));
        auto* previous = child<QToolButton>(m_viewer.get(), QStringLiteral("previousPage"));
        auto* next = child<QToolButton>(m_viewer.get(), QStringLiteral("nextPage"));
        auto* last = child<QToolButton>(m_viewer.get(), QStringLiteral("lastPage"));
        QVERIFY(!first->isEnabled() && !previous->isEnabled() && next->isEnabled() && last->isEnabled());
        next->click();
        QCOMPARE(m_viewer->currentPage(), 2);
        last->click();
        QCOMPARE(m_viewer->currentPage(), 5);
        QVERIFY(!next->isEnabled() && !last->isEnabled());
        previous->click();
        QCOMPARE(m_viewer->currentPage(), 4);
        first->click();
        QCOMPARE(m_viewer->currentPage(), 1);
        QTest::keyClick(m_viewer.get(), Qt::Key_PageDown);
        QCOMPARE(m_viewer->currentPage(), 2);
        QTest::keyClick(m_viewer.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m_viewer->currentPage(), 5);
        QTest::keyClick(m_viewer.get(), Qt::Key_PageUp);
        QCOMPARE(m_viewer->currentPage(), 4);
        // One entry per move: opening, next, last, previous, first, Page Down, Ctrl+End, Page Up.
        // Records 0, 1, 4 and 3 appear twice because going back to a page formats it again.
        QCOMPARE(m_report->formatted, (QList<int>{0, 1, 4, 3, 0, 1, 4, 3}));
    }

    // With 20 pages and page 3 shown, a readable number is brought into 1 to 20, so 99999 gives 20
    // and -5 gives 1. Text that yields no usable number, the 1000 digits included, leaves page 3
    // and puts "3" back into the box.
    void pageBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::newRow("a page") << "7" << 7;
        QTest::newRow("beyond the last") << "99999" << 20;
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("negative") << "-5" << 1;
        QTest::newRow("letters") << "abc" << 3;
        QTest::newRow("1000 digits") << QString(1000, u'9') << 3;
        QTest::newRow("empty") << "" << 3;
    }
    void pageBox() {
        QFETCH(QString, typed);
        QFETCH(int, page);
        open(20);
        m_viewer->showPage(3);
        auto* box = child<QLineEdit>(m_viewer.get(), QStringLiteral("pageNumber"));
        QCOMPARE(box->text(), QStringLiteral("3"));
        // setText() brings in letters, which typing cannot do, as
        // typedLettersDoNotReachThePageBox() shows.
        box->setText(typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(m_viewer->currentPage(), page);
        QCOMPARE(box->text(), QString::number(page));
    }

    void typedLettersDoNotReachThePageBox() {
        open(20);
        auto* box = child<QLineEdit>(m_viewer.get(), QStringLiteral("pageNumber"));
        box->clear();
        QTest::keyClicks(box, QStringLiteral("1x2"));
        QCOMPARE(box->text(), QStringLiteral("12"));
    }

    void refreshFormatsTheShownPageAgain() {
        open(5);
        m_viewer->showPage(3);
        m_viewer->refresh();
        QCOMPARE(m_report->formatted, (QList<int>{0, 2, 2}));
        QCOMPARE(m_viewer->currentPage(), 3);
    }

    void unreadableRecordShowsABlankSheet() {
        open(5);
        // Set after open(), which has read record 0 by then. Index 2 is page 3: the viewer still
        // moves there and shows a page without items rather than none, and the next page works as
        // usual.
        m_records->failing = 2;
        m_viewer->showPage(3);
        QCOMPARE(m_viewer->currentPage(), 3);
        QVERIFY(m_viewer->shownPage());
        QVERIFY(m_viewer->shownPage()->items.empty());
        m_viewer->grab();
        m_viewer->showNextPage();
        QCOMPARE(shownName(), QStringLiteral("Öğrenci 4"));
    }

    void noRecordsAndNoReport() {
        open(0);
        QCOMPARE(m_viewer->currentPage(), 0);
        QVERIFY(!m_viewer->shownPage());
        QVERIFY(!child<QToolButton>(m_viewer.get(), QStringLiteral("nextPage"))->isEnabled());
        // Moving and painting must both cope with having no page at all.
        m_viewer->showLastPage();
        m_viewer->grab();
        m_viewer->setReport(nullptr);
        m_viewer->viewReport();
        QCOMPARE(m_viewer->pageCount(), 0);
        m_viewer->grab();
    }

    void zoom() {
        open(2);
        auto* area = child<QScrollArea>(m_viewer.get(), QStringLiteral("pageArea"));
        const double paperWidth = Report::paperSize().width();
        QCOMPARE(m_viewer->zoomMode(), SheetViewer::Zoom::PageWidth);
        // The scale is in pixels per twip: the viewport's width less 27 pixels, divided by the
        // paper's width in twips.
        QVERIFY(qAbs(m_viewer->scale() - (area->viewport()->width() - 27) / paperWidth) < 1e-9);
        m_viewer->setZoom(SheetViewer::Zoom::WholePage);
        // An upper bound, because the sheet's width may be the tighter limit; 1e-6 allows for
        // rounding.
        QVERIFY(m_viewer->scale() * Report::paperSize().height() <= area->viewport()->height() - 27 + 1e-6);
        m_viewer->setZoom(SheetViewer::Zoom::Percent, 200);
        QCOMPARE(m_viewer->scale(), 2.0 / Twips::PerPixel);
        QCOMPARE(m_report->formatted, QList<int>{0}); // zooming formats nothing
    }

    void paintsTheSheet_data() {
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("section at the paper's corner") << QPoint();
        QTest::newRow("section 567, 710 into the paper") << QPoint(567, 710);
    }
    void paintsTheSheet() {
        QFETCH(QPoint, origin);
        open(1, origin);
        m_viewer->setZoom(SheetViewer::Zoom::Percent, 100);
        QWidget* sheet = child<QWidget>(m_viewer.get(), QStringLiteral("sheet"));
        const QImage image = sheet->grab().toImage();
        // At 100 %, one inch is 96 pixels; the paper starts 12 pixels in and the section at its
        // origin on the paper.
        const auto grey = [&](double inchX, double inchY) {
            // Takes inches from the section's corner. With the origin at 0, 1.5 inches is 2160
            // twips, or 144 pixels, so pixel 156 is read; with an origin of 567 it is 2727 twips,
            // cut to 181 pixels, so pixel 193.
            return qGray(image.pixel(12 + int((origin.x() + inchX * 1440) / Twips::PerPixel),
                                     12 + int((origin.y() + inchY * 1440) / Twips::PerPixel)));
        };
        // The circle's box runs from 1 to 2 inches both ways, so its centre is at 1.5. The limits
        // leave room for smoothed edges, and the point at 4 and 6 inches lies clear of both the
        // field and the circle.
        QVERIFY2(grey(1.5, 1.5) < 64, "the circle's centre is black");
        QVERIFY2(grey(1, 1.5) > 200, "the paper left of the circle is white");
        QVERIFY2(grey(4, 6) > 240, "the paper is white");
    }
};

QTEST_MAIN(TestPreviewViewer)
#include "test_preview_viewer.moc"
