// Preview and printing speed: opening the preview on 10,000 students and jumping to sheet 9,000,
// beside painting one sheet alone; memory after opening 1,000 and 10,000 students; printing 1,000
// sheets to one PDF. Run: bench_preview [students] (default 10000).
#include "CevapKagit2.h"
#include "Database.h"
#include "PreCevap.h"
#include "RecordsetSource.h"
#include "RunState.h"
#include "SheetViewer.h"
#include "TableLayouts.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brelunda;

namespace {

QString databasePath() {
    return QCoreApplication::applicationDirPath() + u'/' + DatabaseFileName;
}

// Character i is (seed * 7 + i * 3) % 10, so digits(1, 11) gives 70369258147. Seeds ten apart give
// the same string, so TC repeats every ten students while Numara does not. A negative seed could
// push a character below '0'.
QString digits(int seed, int length) {
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(u'0' + (seed * 7 + i * 3) % 10);
    return s;
}

// Replaces the database with one holding students 1 to `count`. The old file goes first so that no
// rows of an earlier call remain, and one transaction spares a commit per student.
void writeStudents(int count) {
    QFile::remove(databasePath());
    auto db = Database::create(databasePath());
    db->createTable(AnaKodTable, anaKodLayout());
    auto table = db->openTable(AnaKodTable);
    db->beginTransaction();
    for (int i = 1; i <= count; ++i) {
        table->addNew();
        // Every column starts as a single blank; those without a value of their own below keep it.
        for (int c = 0; c < table->fieldCount(); ++c)
            table->setValue(c, QStringLiteral(" "));
        table->setValue(QStringLiteral("TC"), digits(i, 11));
        table->setValue(QStringLiteral("Numara"), QString::number(100000 + i));
        table->setValue(QStringLiteral("Ad"), QStringLiteral("AYŞE%1").arg(i % 97));
        table->setValue(QStringLiteral("Soyad"), QStringLiteral("ÇELİKÖZ"));
        table->setValue(QStringLiteral("Okul"), QStringLiteral("ATATÜRK LİSESİ"));
        table->setValue(QStringLiteral("Kapama 1"), i % 2 ? QStringLiteral("1") : QStringLiteral(" "));
        table->setValue(QStringLiteral("Barkod"), QStringLiteral("Ì%1Î").arg(100000 + i));
        table->update();
    }
    db->commit();
}

// A sheet like the sample's: four text fields with the barcode, four coding windows with their
// character boxes, and one cover.
void setRunState() {
    RunState& rs = runState();
    rs = RunState();
    rs.FmtHeaderFlag = QStringLiteral("D");
    rs.TextFieldCount = 4;
    // Fills one field row: kind, an empty cell, left, top, size. The calls below must fill as many
    // rows as TextFieldCount says, because the coding rows follow directly.
    const auto text = [&](int row, int kind, double left, double top, double size) {
        rs.FieldTable[row] = {Cell(kind), Cell(), Cell(left), Cell(top), Cell(size)};
    };
    text(1, 3, 1200, 800, 12);
    text(2, 4, 1200, 1100, 12);
    text(3, 10, 1200, 1400, 10);
    text(4, 40, 600, 13000, 0);
    struct Window {
        int kind;
        int column;
        int length;
        const char* charset;
    };
    const Window windows[] = {{1, 2, 11, "0123456789"},
                              {2, 15, 6, "0123456789"},
                              {3, 23, 12, "ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ"},
                              {4, 36, 10, "ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ"},
                              {34, 2, 11, "0123456789"}};
    // Field rows go on from 5, after the four text rows, while windows count from 1. The third
    // cell of a field row names its window: the entry of kind 3 becomes window 3 in row 7, with
    // its flag at index 7 - 4 = 3. A different TextFieldCount would have to move both the 5 and
    // the 4.
    int row = 5;
    int number = 1;
    for (const Window& w : windows) {
        rs.WindowType[number] = QStringLiteral("D");
        rs.WindowFirstColumn[number] = w.column;
        rs.WindowFirstRow[number] = 12;
        rs.WindowCharset[number] = QString::fromUtf8(w.charset);
        rs.WindowLength[number] = QString::number(w.length);
        rs.FieldTable[row] = {Cell(w.kind), Cell(), Cell(number), Cell(0), Cell(0)};
        rs.CodingHeadingFlag[row - 4] = QStringLiteral("1");
        ++row;
        ++number;
    }
}

// Resident memory in KiB: "VmRSS:   5120 kB" loses its first six characters, is trimmed and split
// at the blank, leaving 5120. Gives -1 if the file or the line cannot be read.
long residentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Sorts its own copy, so the caller's order stays. Of 15 values it returns the eighth, of an even
// number the upper of the middle two; the list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `window` is borrowed: the next openPreview unloads it, so only the pointer from the latest call
// may be used.
struct Preview {
    PreCevap* window = nullptr;
    double openMs = 0;
};

// Opens the preview afresh and paints its first sheet; the time covers the whole load.
Preview openPreview() {
    WindowHost& host = WindowHost::instance();
    // A preview still open is closed before the clock starts. main runs no event loop to carry out
    // deferred deletions, so they are sent by hand here.
    if (auto* open = host.objectAs<PreCevap>(WindowNames::Preview); open && open->isLoaded()) {
        open->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QElapsedTimer t;
    t.start();
    host.show(WindowNames::Preview);
    auto* preview = host.objectAs<PreCevap>(WindowNames::Preview);
    // grab() paints the viewer at once into a pixmap; otherwise the painting would wait for an
    // event loop and escape the timing.
    preview->CRViewer1()->grab();
    return {preview, t.nsecsElapsed() / 1e6};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 1,000, also when atoi finds no number and gives 0: the print below asks for sheets
    // 1 to 1,000.
    const int students = argc > 1 ? std::max(1000, atoi(argv[1])) : 10000;
    WindowHost::instance().registerWindow(WindowNames::Preview, [] { return std::make_unique<PreCevap>(); });
    setRunState();

    // Opening on one student and on 1,000: what the load costs apart from the number of students.
    const auto openTimes = [](int count) {
        writeStudents(count);
        std::vector<double> times;
        for (int i = 0; i < 15; ++i)
            times.push_back(openPreview().openMs);
        return median(times);
    };
    // One student goes first and 1,000 second, because the last window stays open: the viewer size
    // and the first memory figure are taken from it.
    const double openOne = openTimes(1);
    const double openThousand = openTimes(1000);
    const QSize viewerSize =
        WindowHost::instance().objectAs<PreCevap>(WindowNames::Preview)->CRViewer1()->size();
    const long rss1000 = residentKib();

    // One sheet alone: format and paint it in a viewer of the preview's size.
    writeStudents(1);
    std::vector<double> alone;
    {
        // The block ends before writeStudents replaces the file again, so this database is closed
        // by then. The viewer is declared after the report whose address it receives and is
        // therefore destroyed before it.
        auto db = Database::open(databasePath());
        CevapKagit2 report;
        report.bind(std::make_shared<RecordsetSource>(db->openTable(AnaKodTable)));
        SheetViewer viewer;
        viewer.resize(viewerSize);
        viewer.show();
        viewer.setReport(&report);
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer t;
            t.start();
            viewer.refresh();
            viewer.grab();
            alone.push_back(t.nsecsElapsed() / 1e6);
        }
    }

    writeStudents(students);
    std::vector<double> first;
    std::vector<double> jump;
    Preview preview;
    // Each jump starts from a newly opened preview. The target scales with the table: 10,000
    // students give sheets 9,000 to 9,014, and 1,000 students give 900 to 914.
    for (int i = 0; i < 15; ++i) {
        preview = openPreview();
        first.push_back(preview.openMs);
        QElapsedTimer t;
        t.start();
        preview.window->CRViewer1()->showPage(9000 * students / 10000 + i);
        preview.window->CRViewer1()->grab();
        jump.push_back(t.nsecsElapsed() / 1e6);
    }
    const long rssMany = residentKib();
    // Visits sheets spread over the whole table to show what browsing adds to memory: 10,000
    // students give a step of 20, so 500 pages from 1 to 9,981.
    for (int page = 1; page <= students; page += std::max(1, students / 500))
        preview.window->CRViewer1()->showPage(page);
    const long rssBrowsed = residentKib();

    // 1,000 sheets printed to one PDF, the way the print action draws them.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QElapsedTimer t;
    t.start();
    const PrintOutcome printed = preview.window->report()->printTo(printer, 1, false, PageRange{1, 1000});
    const double printMs = t.nsecsElapsed() / 1e6;

    const double aloneMs = median(alone);
    std::printf("viewer %dx%d pixels\n", viewerSize.width(), viewerSize.height());
    std::printf("one sheet alone (format + paint):                    %8.2f ms\n", aloneMs);
    std::printf("preview open to first painted sheet, 1 student:      %8.2f ms\n", openOne);
    std::printf("preview open to first painted sheet, 1,000 students: %8.2f ms\n", openThousand);
    // A ratio near 1 means that opening costs the same however many students there are.
    std::printf("preview open to first painted sheet, %d students: %8.2f ms  (%.2fx of one student's open)\n",
                students, median(first), median(first) / openOne);
    std::printf("jump to sheet %d and paint:                        %8.2f ms  (%.2fx of one sheet)\n",
                9000 * students / 10000, median(jump), median(jump) / aloneMs);
    std::printf("resident memory: 1,000 students %ld KiB, %d students %ld KiB, after browsing %ld KiB\n",
                rss1000, students, rssMany, rssBrowsed);
    std::printf("print 1,000 sheets to PDF: %s, %d pages, %.1f ms, %.2f ms per sheet, %.1f KiB\n",
                printed.ok ? "ok" : qPrintable(printed.message), printed.pagesPrinted, printMs,
                printMs / 1000, QFileInfo(pdf).size() / 1024.0);

    // Done while `app` still exists, since widgets must not outlive the QApplication, and before
    // the database file is removed.
    WindowHost::instance().reset();
    QFile::remove(databasePath());
    return printed.ok ? 0 : 1;
}
