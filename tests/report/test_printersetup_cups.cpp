/*
 * Sends small print jobs through the printer service to a real CUPS queue and judges them by the
 * returned JobResult or by the PDF that comes out. The queue must exist before any test runs;
 * without it the whole run fails or is skipped, depending on cupsqueue::mustExist(). paintPages
 * draws a pattern that differs per page, so the copies test can tell page order from the finished
 * file. Tests that stop a queue or make it refuse jobs use a spare one, created on first need and
 * deleted at the end, which leaves the shared queue usable.
 */
#include "CupsQueue.h"
#include "PrinterService.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>

using namespace brelunda;

// The real printer service against the CUPS PDF queue of scripts/start-printer.sh.
class TestPrinterSetupCups : public QObject {
    Q_OBJECT

    QString m_spareQueue;

    static bool paintPages(QPrinter& printer, int pages) {
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        // Page i carries a black band in the i-th tenth of the page's width.
        const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
        for (int i = 1; i <= pages; ++i) {
            // begin() has already opened the first page, so a newPage() for page 1 would leave a
            // blank sheet in front.
            if (i > 1)
                printer.newPage();
            painter.fillRect(QRect(page.width() * i / 10, 0, page.width() / 10, page.height()), Qt::black);
        }
        return painter.end();
    }

    // A second queue of our own, which the tests may stop or make refuse jobs.
    bool addSpareQueue() {
        // The process id keeps test runs going on at the same time from sharing a queue.
        m_spareQueue = QStringLiteral("Brelunda_Test_%1").arg(QCoreApplication::applicationPid());
        int code = 0;
        // After -p, -E enables the queue and makes it accept jobs; placed before -p it would ask
        // for encryption instead.
        cupsqueue::run(QStringLiteral("lpadmin"),
                       {QStringLiteral("-p"), m_spareQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("cups-pdf:/brelunda"), QStringLiteral("-m"), QStringLiteral("raw")},
                       &code);
        return code == 0;
    }

private slots:
    void initTestCase() {
        if (QPrinterInfo::printerInfo(cupsqueue::name()).isNull()) {
            if (cupsqueue::mustExist())
                QFAIL("the CUPS PDF queue is missing: scripts/start-printer.sh did not run");
            QSKIP("no CUPS PDF queue on this machine (run scripts/start-printer.sh as root)");
        }
    }

    void cleanupTestCase() {
        if (!m_spareQueue.isEmpty())
            cupsqueue::run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_spareQueue});
    }

    void listsTheQueueWithItsDevice() {
        PrinterService& service = printers();
        const std::vector<PrinterEntry> list = service.installedPrinters();
        auto it = std::find_if(list.begin(), list.end(),
                               [](const PrinterEntry& p) { return p.deviceName == cupsqueue::name(); });
        QVERIFY(it != list.end());
        QCOMPARE(it->port, QStringLiteral("cups-pdf:/brelunda"));
        QVERIFY2(it->driverName.contains(QStringLiteral("CUPS-PDF"), Qt::CaseInsensitive),
                 qPrintable(it->driverName));
        QVERIFY(service.select(cupsqueue::name()));
        QCOMPARE(service.currentPrinter()->deviceName, cupsqueue::name());
        QVERIFY(service.setOrientation(2));
        QCOMPARE(service.orientation(), 2);
        QVERIFY(service.setOrientation(1));
        // A refused value must leave the earlier orientation in place, just as the failed select()
        // below must keep the current printer.
        QVERIFY(!service.setOrientation(3));
        QCOMPARE(service.orientation(), 1);
        QVERIFY(!service.select(QStringLiteral("Böyle_Bir_Yazıcı_Yok")));
        QCOMPARE(service.currentPrinter()->deviceName, cupsqueue::name());
    }

    void printsCopiesUncollated() {
        // The title is the only link between the job and its PDF, so it has to be unique.
        const QString title = cupsqueue::uniqueTitle(QStringLiteral("copies"));
        const JobResult result =
            printers().print({cupsqueue::name(), 1, 2, title}, [](QPrinter& p) { return paintPages(p, 3); });
        QCOMPARE(result, JobResult::Sent);
        const QString pdf = cupsqueue::waitForJob(title);
        QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
        QCOMPARE(pdftools::pageCount(pdf), 6);
        // Three painted pages in two copies give six, with each page's copies side by side;
        // collated output would read 1, 2, 3, 1, 2, 3.
        const int expected[] = {1, 1, 2, 2, 3, 3};
        for (int i = 0; i < 6; ++i) {
            const QImage image = pdftools::rasterise(pdf, i + 1, 10);
            QVERIFY(!image.isNull());
            int band = -1;
            // Samples the middle of each tenth at half height: in an image 200 pixels wide, b = 1
            // reads x = 30, inside page 1's band from 20 to 40. If no sample is dark, band stays
            // -1 and the comparison fails.
            for (int b = 0; b < 10; ++b)
                if (qGray(image.pixel(image.width() * (2 * b + 1) / 20, image.height() / 2)) < 64)
                    band = b;
            QCOMPARE(band, expected[i]);
        }
        // Reached only when every check passed, since a failing one returns early; the PDF of a
        // failed run stays on disk.
        QFile::remove(pdf);
    }

    void refusals() {
        QCOMPARE(printers().print({QStringLiteral("Böyle_Bir_Yazıcı_Yok"), 1, 1, QStringLiteral("x")},
                                  [](QPrinter& p) { return paintPages(p, 1); }),
                 JobResult::NoPrinter);
        QCOMPARE(printers().print({QString(), 1, 1, QStringLiteral("x")},
                                  [](QPrinter& p) { return paintPages(p, 1); }),
                 JobResult::NoPrinter);
        // The queue exists here, so the false from the paint callback alone must turn the result
        // into Failed.
        QCOMPARE(
            printers().print({cupsqueue::name(), 1, 1, QStringLiteral("x")}, [](QPrinter&) { return false; }),
            JobResult::Failed);
    }

    void stoppedOrRejectingQueue_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("rejecting jobs") << "cupsreject";
        QTest::newRow("paused") << "cupsdisable";
    }
    void stoppedOrRejectingQueue() {
        QFETCH(QString, command);
        if (m_spareQueue.isEmpty() && !addSpareQueue()) {
            // An empty name tells cleanupTestCase there is nothing to delete and lets the next row
            // try again.
            m_spareQueue.clear();
            if (cupsqueue::mustExist())
                QFAIL("lpadmin could not add a queue");
            QSKIP("lpadmin needs root here");
        }
        // The previous row leaves the queue rejecting or paused, so both states are reset and each
        // row tests just its own command.
        cupsqueue::run(QStringLiteral("cupsenable"), {m_spareQueue});
        cupsqueue::run(QStringLiteral("cupsaccept"), {m_spareQueue});
        int code = 0;
        cupsqueue::run(command, {m_spareQueue}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(printers().print({m_spareQueue, 1, 1, QStringLiteral("x")},
                                  [](QPrinter& p) { return paintPages(p, 1); }),
                 JobResult::Failed);
    }
};

QTEST_MAIN(TestPrinterSetupCups)
#include "test_printersetup_cups.moc"
