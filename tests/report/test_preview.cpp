#include "CevapKagit2.h"
#include "Database.h"
#include "Dialogs.h"
#include "PreCevap.h"
#include "PrinterService.h"
#include "RunState.h"
#include "ScriptedDialogs.h"
#include "SheetViewer.h"
#include "TableLayouts.h"
#include "Twips.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "engine/PdfTools.h"
#include "frmPrinterSetUp.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <map>

using namespace brelunda;

namespace {

using Student = std::map<QString, QString>;

// One printer, "Test"; each print is written to a PDF file so the test can read what was sent.
class FakePrinters : public PrinterService {
public:
    bool installed = true;
    // Returned once painting has succeeded, so a test can have the queue refuse a job whose pages
    // were drawn.
    JobResult answer = JobResult::Sent;
    QString outputFolder;
    std::vector<PrintJob> jobs;
    // Holds one entry for each job that got as far as painting, empty if painting failed. A job
    // without a device name adds none, so an index here need not match the index in jobs.
    QStringList files;
    int current = 1;

    std::vector<PrinterEntry> installedPrinters() override {
        if (!installed)
            return {};
        return {{QStringLiteral("Test"), QStringLiteral("Test Driver"), QStringLiteral("cups-pdf:/test")}};
    }
    std::optional<PrinterEntry> currentPrinter() override {
        if (!installed)
            return std::nullopt;
        return installedPrinters().front();
    }
    bool select(const QString& name) override { return installed && name == u"Test"; }
    int orientation() override { return current; }
    // 1 is portrait and 2 is landscape. Any other value, or no printer at all, is refused and
    // leaves the current orientation as it was.
    bool setOrientation(int o) override {
        if (!installed || (o != 1 && o != 2))
            return false;
        current = o;
        return true;
    }
    JobResult print(const PrintJob& job, const std::function<bool(QPrinter&)>& paint) override {
        // The job is recorded before anything can fail, so a test can inspect refused jobs too. It
        // also supplies the file number: the first job of a test is written to job1.pdf, over the
        // one an earlier test left.
        jobs.push_back(job);
        if (job.deviceName.isEmpty())
            return JobResult::NoPrinter;
        const QString file = QStringLiteral("%1/job%2.pdf").arg(outputFolder).arg(jobs.size());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        const bool painted = paint(printer);
        files << (painted ? file : QString());
        return painted ? answer : JobResult::Failed;
    }
};

QString databasePath() {
    return QCoreApplication::applicationDirPath() + u'/' + DatabaseFileName;
}

// A fresh brelunda.mdb in the program folder holding only AnaKod with these rows; every column
// not given holds the single blank of an empty value.
void writeStudents(const std::vector<Student>& students) {
    // The old file goes first, so that no rows or tables of an earlier test remain. The tests call
    // this after unloading a preview and also while one is loaded.
    QFile::remove(databasePath());
    auto db = Database::create(databasePath());
    db->createTable(AnaKodTable, anaKodLayout());
    auto table = db->openTable(AnaKodTable);
    for (const Student& s : students) {
        table->addNew();
        // Blanks go in by position before the given values go in by name, so the values overwrite
        // them. The other order would wipe the values out.
        for (int i = 0; i < table->fieldCount(); ++i)
            table->setValue(i, QStringLiteral(" "));
        for (const auto& [column, value] : s)
            table->setValue(column, value);
        table->update();
    }
}

// Numara runs from N1001 and has five characters for any count up to 8999. printedNumbers cuts
// exactly five characters, so a change of width here must be made there too.
std::vector<Student> numbered(int count) {
    std::vector<Student> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({{QStringLiteral("Numara"), QStringLiteral("N%1").arg(1000 + i)},
                       {QStringLiteral("Ad"), QStringLiteral("Öğrenci%1").arg(i)}});
    return out;
}

// A text row of FieldTable as the Step 2 run leaves it.
void setTextRow(int row, int kind, double left, double top, double size) {
    auto& r = runState().FieldTable[row];
    r[0] = kind;
    r[2] = left;
    r[3] = top;
    r[4] = size;
}

// A text row as the Step 2 run makes it from the centimetres typed in Step 1: measured from the
// paper's edges, less the details section's origin.
void setTypedTextRow(int row, int kind, double leftCm, double topCm, double size) {
    // A centimetre is 567 twips, and the section starts 567 right of and 710 below the paper's
    // corner. Typed at 12 cm and 2 cm this gives 6237 and 424.
    setTextRow(row, kind, leftCm * 567 - 567, topCm * 567 - 710, size);
}

// Coding rows share the table with the text rows and follow them, so the first one is row
// TextFieldCount + 1. Column 2 then means a window number and not a left edge.
void setCodingRow(int row, int kind, int window) {
    auto& r = runState().FieldTable[row];
    r[0] = kind;
    r[2] = window;
    r[3] = 0;
    r[4] = 0;
}

} // namespace

// The preview object stays registered with the host while its window opens and closes, so tests
// ask for it again through preview() instead of keeping a pointer to the form.
class TestPreview : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;
    // Both pointers look into services that init() hands over to the program. They are replaced
    // for each test and must not be deleted here.
    FakePrinters* m_printers = nullptr;
    ScriptedDialogs* m_dialogs = nullptr;

    WindowHost& host() { return WindowHost::instance(); }
    PreCevap* preview() { return host().objectAs<PreCevap>(WindowNames::Preview); }
    FormWidget* previewForm() { return preview()->form(); }

    // Loads the window if it is closed. If it is already loaded the rows are not read again, so a
    // test that changes its data has to call unload() first.
    void showPreview() {
        host().show(WindowNames::Preview);
        QVERIFY(preview()->isLoaded());
    }

    // The page shown by the viewer after moving to `page`.
    const FormattedPage& sheet(int page) {
        preview()->CRViewer1()->showPage(page);
        return *preview()->CRViewer1()->shownPage();
    }

    QString shownText(int page, const QString& object) {
        const PageItem* item = sheet(page).find(object);
        // A missing object gives a marker of its own, so it cannot be confused with one that is on
        // the page and holds a blank, which trims to an empty string.
        return item ? item->text.trimmed() : QStringLiteral("<hidden>");
    }

    // Presses the print button and answers the printer dialog with `act`, which ends it.
    void printWith(const std::function<void(FormWidget*)>& act) {
        bool answered = false;
        // The timer has to be set before the click, because click() does not return until the
        // dialog has ended. The timer fires in the dialog's own event loop, where act must close
        // or hide it, or the test hangs.
        QTimer::singleShot(0, [&] {
            WindowObject* dialog = host().object(WindowNames::PrinterSetup);
            QVERIFY(dialog && dialog->isLoaded() && dialog->form()->isVisible());
            // Every press of the print button starts from portrait in the run state, even after a
            // landscape print or a cancelled one.
            QCOMPARE(runState().PrinterOrientation.toNumber(), 1.0);
            act(dialog->form());
            answered = true;
        });
        previewForm()->findChild<QToolButton*>(QStringLiteral("Picture2(4)"))->click();
        // Catches a button that opened no dialog, in which case the checks inside the timer would
        // not have run at all.
        QVERIFY(answered);
    }

    // An empty last page prints the first one alone, and 32767 stands for every page.
    static void choosePages(FormWidget* dialog, const QString& first, const QString& last) {
        dialog->findChild<QLineEdit*>(QStringLiteral("Text1(0)"))->setText(first);
        dialog->findChild<QLineEdit*>(QStringLiteral("Text1(1)"))->setText(last);
    }
    static void pressPrint(FormWidget* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("cmdPrint"))->click();
    }

    // Whether a raster of the whole paper (its corner `corner` pixels in, `pixelsPerTwip`) shows a
    // dark blob centred within 0.5 mm of `twips` (from the paper's corner), looking only `reach`
    // twips around it; the message says where it is instead.
    static bool blobAt(const QImage& raster, QPointF corner, double pixelsPerTwip, QPointF twips,
                       double reach, QString* message) {
        const QPointF px = corner + twips * pixelsPerTwip;
        // Rounded up so that the square is not smaller than asked for: at 300 dpi a reach of 120
        // twips is 25 pixels, giving an area of 50 by 50.
        const int r = int(std::ceil(reach * pixelsPerTwip));
        const QRect area(int(px.x()) - r, int(px.y()) - r, 2 * r, 2 * r);
        const std::optional<pdftools::DarkPixels> dark = pdftools::darkPixels(raster, area);
        const QString designed = QStringLiteral("designed for %1, %2 twips").arg(twips.x()).arg(twips.y());
        if (!dark) {
            *message = designed + QStringLiteral(": nothing there");
            return false;
        }
        // The centre is turned back into twips from the paper's corner, so that rasters of
        // different resolution are judged by one limit. 28 twips are just under 0.5 mm, as a
        // millimetre is about 56.7.
        const QPointF at = (dark->centre - corner) / pixelsPerTwip;
        *message = designed + QStringLiteral(", centred at %1, %2").arg(at.x()).arg(at.y());
        return QLineF(at, twips).length() <= 28;
    }

    // Numara of every page of a printed PDF, in order.
    static QStringList printedNumbers(const QString& pdf) {
        QStringList numbers;
        for (const QString& page : pdftools::pageTexts(pdf)) {
            // The number is found by its letter N, so the sheet must not print another capital N
            // before it. A page without one adds an empty string, which keeps the list in step
            // with the pages.
            const qsizetype at = page.indexOf(u'N');
            numbers << (at >= 0 ? page.mid(at, 5) : QString());
        }
        return numbers;
    }

private slots:
    void initTestCase() {
        // Settings written during the tests go to the temporary folder and leave those of the user
        // alone. This has to come before the windows are created, since a QSettings object keeps
        // the path it was built with.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_temp.path());
        host().registerWindow(WindowNames::Preview, [] { return std::make_unique<PreCevap>(); });
        host().registerWindow(WindowNames::PrinterSetup, [] { return std::make_unique<frmPrinterSetUp>(); });
    }

    void init() {
        host().reset();
        // Windows closed by the reset may still have controls waiting for deletion. Delivering
        // those events now keeps them from running in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runState() = RunState();
        auto p = std::make_unique<FakePrinters>();
        p->outputFolder = m_temp.path();
        // The address is taken before the move, after which p is empty.
        m_printers = p.get();
        setPrinterService(std::move(p));
        auto d = std::make_unique<ScriptedDialogs>();
        m_dialogs = d.get();
        setDialogService(std::move(d));
        writeStudents(numbered(3));
        runState().TextFieldCount = 1;
        // The default design has a single text row: kind 2, Numara, at 1000, 2000 in 12 point.
        // Tests that expect Field2 to be shown rely on it.
        setTextRow(1, 2, 1000, 2000, 12);
    }

    void cleanupTestCase() {
        host().reset();
        // The database lies in the program folder and not in m_temp, so it is not removed along
        // with the temporary folder.
        QFile::remove(databasePath());
    }

    void windowAndLoad() {
        showPreview();
        FormWidget* f = previewForm();
        QCOMPARE(f->windowTitle(), QStringLiteral("Cevap Kağıtları"));
        QVERIFY(f->windowState() & Qt::WindowMaximized);
        auto* print = f->findChild<QToolButton*>(QStringLiteral("Picture2(4)"));
        auto* exit = f->findChild<QToolButton*>(QStringLiteral("Picture2(7)"));
        QVERIFY(print && exit);
        QCOMPARE(print->toolTip(), QStringLiteral("Yazdır"));
        QCOMPARE(exit->toolTip(), QStringLiteral("Çıkış"));
        QCOMPARE(print->geometry(), Twips::toPixels(240, 0, 615, 615));
        QCOMPARE(exit->geometry(), Twips::toPixels(840, 0, 615, 615));
        // An icon is not scaled up when its size is asked for, so offering 64 by 64 reveals that
        // the picture itself is 32 by 32.
        QCOMPARE(print->icon().actualSize(QSize(64, 64)), QSize(32, 32));
        QCOMPARE(print->parentWidget()->objectName(), QStringLiteral("Picture1"));
        QVERIFY(preview()->connected());

        SheetViewer* viewer = preview()->CRViewer1();
        QCOMPARE(viewer->pageCount(), 3);
        QCOMPARE(viewer->currentPage(), 1);
        // The item is read before shownText moves the viewer to page 3.
        const PageItem* number = viewer->shownPage()->find(QStringLiteral("Field2"));
        QVERIFY(number);
        QCOMPARE(number->text, QStringLiteral("N1001"));
        QCOMPARE(number->frame, QRect(1000, 2000, 4800, 265)); // 221 x 12 / 10, whole twips
        QCOMPARE(number->font.pixelSize(), 240);               // 12 pt in twips
        QCOMPARE(shownText(3, QStringLiteral("Field2")), QStringLiteral("N1003"));
        // No row of the table names kind 3 or 40, so these fields stay off the sheet although the
        // record supplies values for them.
        QCOMPARE(shownText(1, QStringLiteral("Field3")), QStringLiteral("<hidden>"));
        QCOMPARE(shownText(1, QStringLiteral("Field40")), QStringLiteral("<hidden>"));
    }

    void resizeKeepsViewerBelowStrip() {
        showPreview();
        FormWidget* f = previewForm();
        // The preview opens maximised, so it is brought back to a normal window before a fixed
        // size is set.
        f->showNormal();
        f->resize(700, 500);
        SheetViewer* viewer = preview()->CRViewer1();
        QCOMPARE(viewer->geometry(), QRect(0, 41, 700, 459));
        f->resize(300, 30);
        // The strip takes 41 pixels, so a window 30 high would leave -11. The viewer's height has
        // to stop at 0.
        QCOMPARE(viewer->geometry(), QRect(0, 41, 300, 0));
    }

    void grouping_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("numbers");
        const QString apostrophe = QStringLiteral("Mehmet'in Okulu");
        const QString injection = QStringLiteral("x' OR '1'='1");
        QTest::newRow("no filter: every row in order") << ""
                                                       << "" << QStringList{"N1", "N2", "N3", "N4", "N5"};
        QTest::newRow("Okul equals") << "Okul"
                                     << "Atatürk Lisesi" << QStringList{"N1", "N3"};
        // Matching must pair the dotted capital İ with i and Ü with ü, which is not what plain
        // ASCII folding does. Both spellings of the school in the table are then found.
        QTest::newRow("letter case ignored, Turkish letters") << "Okul"
                                                              << "ATATÜRK LİSESİ" << QStringList{"N1", "N3"};
        QTest::newRow("column name in other case") << "okul"
                                                   << "Atatürk Lisesi" << QStringList{"N1", "N3"};
        QTest::newRow("value with a quote") << "Okul" << apostrophe << QStringList{"N2"};
        QTest::newRow("SQL text selects only rows holding it") << "Okul" << injection << QStringList{"N4"};
        QTest::newRow("a column with a space") << "Kapama 1"
                                               << "1" << QStringList{"N5"};
        QTest::newRow("no row holds the value") << "Salon"
                                                << "Z9" << QStringList{};
        // An unknown column has to give an empty preview and not fall back to showing every sheet.
        // The two rows below expect the same, so the name must match a column exactly, apart from
        // letter case.
        QTest::newRow("not a column of AnaKod") << "Yok"
                                                << "1" << QStringList{};
        QTest::newRow("SQL text as the column") << "Okul] = 'x' OR 1=1 --"
                                                << "x" << QStringList{};
        QTest::newRow("bracketed column") << "[Okul]"
                                          << "Atatürk Lisesi" << QStringList{};
    }
    void grouping() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, numbers);
        writeStudents({{{"Numara", "N1"}, {"Okul", "Atatürk Lisesi"}},
                       {{"Numara", "N2"}, {"Okul", "Mehmet'in Okulu"}},
                       {{"Numara", "N3"}, {"Okul", "atatürk lisesi"}},
                       {{"Numara", "N4"}, {"Okul", "x' OR '1'='1"}},
                       {{"Numara", "N5"}, {"Okul", "Diğer"}, {"Kapama 1", "1"}}});
        runState().GroupField = field;
        runState().GroupValue = value;
        showPreview();
        SheetViewer* viewer = preview()->CRViewer1();
        QStringList shown;
        // Without a match there are no pages and the loop is not entered, so shownText is not
        // called on an empty viewer.
        for (int page = 1; page <= viewer->pageCount(); ++page)
            shown << shownText(page, QStringLiteral("Field2"));
        QCOMPARE(shown, numbers);
        // The table is untouched whatever the filter held.
        auto db = Database::open(databasePath());
        QCOMPARE(db->openSnapshot(AnaKodTable)->recordCount(), 5);
    }

    // A missing file is no error to the operator here: the window opens, stays unconnected, shows
    // no sheet and gives no message.
    void noDatabase() {
        QFile::remove(databasePath());
        showPreview();
        QVERIFY(!preview()->connected());
        QCOMPARE(preview()->CRViewer1()->pageCount(), 0);
        QVERIFY(!preview()->CRViewer1()->shownPage());
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void textFields() {
        // With a count of 0 the filled row 1 is not a text row, so its kind 40 must not place the
        // barcode. The row also replaces the default one for Numara, which hides Field2.
        runState().TextFieldCount = 0;
        setTextRow(1, 40, 100, 100, 10);
        showPreview();
        QCOMPARE(shownText(1, QStringLiteral("Field40")), QStringLiteral("<hidden>"));
        QCOMPARE(shownText(1, QStringLiteral("Field2")), QStringLiteral("<hidden>"));
        // The window has to be closed before the second design can take effect, because showing a
        // loaded preview does not read the rows again.
        preview()->unload();

        writeStudents({{{"Numara", "N1"}, {"Barkod", "ÌABCÎ"}, {"Ad", "Ayşe"}}});
        runState().TextFieldCount = 3;
        setTextRow(1, 40, 300, 400, 0); // size 0: the design size stays
        setTextRow(2, 3, 500, 600, 9);
        setTextRow(3, 3, 700, 800, 0); // the later row wins; size 0 keeps 9
        showPreview();
        const FormattedPage& page = sheet(1);
        const PageItem* barcode = page.find(QStringLiteral("Field40"));
        QVERIFY(barcode);
        QCOMPARE(barcode->frame.topLeft(), QPoint(300, 400));
        // The design height of Field40 is 2820, yet even with size 0 the height is worked out
        // again from the 48 point font.
        QCOMPARE(barcode->frame.height(), 221 * 48 / 10 + 1); // 1060.8 rounds to 1061
        const PageItem* name = page.find(QStringLiteral("Field3"));
        QVERIFY(name);
        QCOMPARE(name->frame.topLeft(), QPoint(700, 800));
        QCOMPARE(name->frame.height(), 199); // 221 x 9 / 10 = 198.9, the size of the earlier row
    }

    // A kind column that holds text instead of a number must not place a field or stop the preview
    // from loading, even if the text is the name of a real column.
    void textRowKindAsText() {
        runState().FieldTable[1][0] = QStringLiteral("Numara");
        showPreview();
        QCOMPARE(shownText(1, QStringLiteral("Field2")), QStringLiteral("<hidden>"));
    }

    void photoBox_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("shown");
        // Only both values at 0 mean that there is no photo. A box at the very left or top edge is
        // still shown as long as the other value is set.
        QTest::newRow("left and top 0: hidden") << 0 << 0 << false;
        QTest::newRow("left set") << 500 << 0 << true;
        QTest::newRow("top set") << 0 << 700 << true;
    }
    void photoBox() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(bool, shown);
        runState().PictureLeft = left;
        runState().PictureTop = top;
        runState().PictureWidth = 1500;
        runState().PictureHeight = 1800;
        showPreview();
        ReportObject& photo = preview()->report()->Picture8;
        QCOMPARE(photo.Suppress(), !shown);
        if (shown)
            QCOMPARE(photo.frame(), QRect(left, top, 1500, 1800));
    }

    void photoBoxRefusedSize() {
        runState().PictureLeft = 500;
        runState().PictureTop = 600;
        runState().PictureWidth = -20;
        runState().PictureHeight = 900;
        showPreview();
        ReportObject& photo = preview()->report()->Picture8;
        QVERIFY(!photo.Suppress());
        // Width and height are taken separately: -20 is refused and the design width of 2836
        // stays, while 900 is applied along with the position.
        QCOMPARE(photo.frame(), QRect(500, 600, 2836, 900));
    }

    void coverHeights() {
        RunState& rs = runState();
        // Window lengths set the cover heights at 240 twips per character: 5 gives 1200 and 3
        // gives 720. The kinds 34 to 39 belong to Picture1 and Picture3 to Picture7, in that
        // order.
        rs.WindowLength[7] = QStringLiteral("5");
        rs.WindowLength[8] = QStringLiteral("abc");
        rs.WindowLength[9] = QStringLiteral("3");
        setCodingRow(2, 34, 7);
        setCodingRow(3, 35, 8);   // not a number: unchanged
        setCodingRow(4, 36, 501); // no such window: unchanged
        setCodingRow(5, 1, 9);    // not a cover kind
        setCodingRow(6, 37, 9);
        // Rows 7 to 37 get an ordinary kind, because an empty row of kind 0 would end the list
        // before row 38 is reached.
        for (int row = 7; row < 38; ++row)
            setCodingRow(row, 2, 9);
        setCodingRow(38, 39, 9);
        showPreview();
        CevapKagit2* report = preview()->report();
        QCOMPARE(report->Picture1.Height(), 1200);
        QCOMPARE(report->Picture3.Height(), 2400);
        QCOMPARE(report->Picture4.Height(), 2400);
        QCOMPARE(report->Picture5.Height(), 720);
        QCOMPARE(report->Picture7.Height(), 720);
        QCOMPARE(report->Picture1.Width(), 1380);

        // A kind 0 row ends the list: later cover rows are not sized.
        preview()->unload();
        rs.WindowLength[7] = QStringLiteral("2");
        setCodingRow(2, 0, 0);
        setCodingRow(3, 34, 7);
        showPreview();
        QCOMPARE(report, preview()->report());
        // The report outlives the unload, so the cover keeps 1200 from the first load. Had row 3
        // been applied, the height would be 2 x 240 = 480.
        QCOMPARE(report->Picture1.Height(), 1200);
    }

    void reloadAfterNewRun() {
        showPreview();
        CevapKagit2* report = preview()->report();
        QCOMPARE(shownText(1, QStringLiteral("Field2")), QStringLiteral("N1001"));
        preview()->unload();
        QVERIFY(!preview()->connected());

        writeStudents(numbered(5));
        setTextRow(1, 3, 1500, 2500, 10);
        host().show(WindowNames::Preview);
        QCOMPARE(preview()->report(), report);
        QCOMPARE(preview()->CRViewer1()->pageCount(), 5);
        // Field2 was visible before the reload in the same report object, so loading must hide the
        // fields that the new design does not name.
        QCOMPARE(shownText(1, QStringLiteral("Field2")), QStringLiteral("<hidden>"));
        QCOMPARE(shownText(5, QStringLiteral("Field3")), QStringLiteral("Öğrenci5"));
        QCOMPARE(sheet(5).find(QStringLiteral("Field3"))->frame.topLeft(), QPoint(1500, 2500));

        // A new run closes the preview and shows it again at once, before the closed window's
        // controls are gone: it loads afresh and stays open.
        writeStudents(numbered(4));
        preview()->unload();
        host().show(WindowNames::Preview);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(preview()->isLoaded());
        QVERIFY(previewForm()->isVisible());
        QCOMPARE(preview()->report(), report);
        QCOMPARE(preview()->CRViewer1()->pageCount(), 4);

        // Showing it while loaded only brings it to the front.
        preview()->CRViewer1()->showPage(3);
        // The table now has two rows but the viewer must still have four pages, which shows that a
        // second show() reads nothing.
        writeStudents(numbered(2));
        host().show(WindowNames::Preview);
        QCOMPARE(preview()->CRViewer1()->currentPage(), 3);
        QCOMPARE(preview()->CRViewer1()->pageCount(), 4);
    }

    void exitButtonCloses() {
        showPreview();
        previewForm()->findChild<QToolButton*>(QStringLiteral("Picture2(7)"))->click();
        // The closed window's controls are deleted through posted events. Delivering them here
        // shows that the preview object and its report do not go with them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!preview()->isLoaded());
        QVERIFY(!preview()->connected());
        QVERIFY(preview()->report());
        // The file is really let go: it can be rebuilt and the next load reads it.
        writeStudents(numbered(4));
        showPreview();
        QCOMPARE(preview()->CRViewer1()->pageCount(), 4);
    }

    void printAll() {
        writeStudents(numbered(6));
        showPreview();
        printWith([](FormWidget* d) {
            d->findChild<QLineEdit*>(QStringLiteral("txtCopies"))->setText(QStringLiteral("999"));
            pressPrint(d);
        });
        QCOMPARE(m_printers->jobs.size(), size_t(1));
        const PrintJob& job = m_printers->jobs.front();
        QCOMPARE(job.deviceName, QStringLiteral("Test"));
        // The copies travel with the job for the printer to make, and the PDF below holds each
        // sheet once.
        QCOMPARE(job.copies, 999);
        QCOMPARE(job.orientation, 1);
        QCOMPARE(job.title, QStringLiteral("Cevap Kağıtları"));
        QCOMPARE(printedNumbers(m_printers->files.front()),
                 (QStringList{"N1001", "N1002", "N1003", "N1004", "N1005", "N1006"}));
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void printRange_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("1 to 3: the first three") << "1"
                                                 << "3" << QStringList{"N1001", "N1002", "N1003"};
        QTest::newRow("2 to 5") << "2"
                                << "5" << QStringList{"N1002", "N1003", "N1004", "N1005"};
        QTest::newRow("3 alone") << "3"
                                 << "" << QStringList{"N1003"};
        // 32767 overrides the first page as well: starting from 3, all six sheets are still
        // printed.
        QTest::newRow("last 32767 means every page")
            << "3"
            << "32767" << QStringList{"N1001", "N1002", "N1003", "N1004", "N1005", "N1006"};
        // A last page past the end stops at the last sheet, so 5 to 30000 prints sheets 5 and 6.
        QTest::newRow("beyond the last sheet") << "5"
                                               << "30000" << QStringList{"N1005", "N1006"};
    }
    void printRange() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, numbers);
        writeStudents(numbered(6));
        showPreview();
        printWith([&](FormWidget* d) {
            choosePages(d, first, last);
            pressPrint(d);
        });
        QCOMPARE(m_printers->jobs.size(), size_t(1));
        QCOMPARE(printedNumbers(m_printers->files.front()), numbers);
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // What the operator designed is measured on the printed paper and on the screen: a text field
    // typed at 12 cm, 2 cm; the mark and the character box of the "4" of 407 in a digit window at
    // grid column 5, row 10 (placed by the layout's formulas inside the details section); the
    // photo box at 6000, 8000 in the section.
    void sheetLandsWhereTheDesignPutsIt_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QPoint>("mark");
        QTest::addColumn<QPoint>("box");
        // In both rows the mark lies 50 twips left of its box and 1200 below it; reversing moves
        // the pair as a whole.
        QTest::newRow("upright") << "D" << QPoint(940, 3765) << QPoint(990, 2565);
        QTest::newRow("reversed placement") << "R" << QPoint(9580, 11281) << QPoint(9630, 10081);
    }
    void sheetLandsWhereTheDesignPutsIt() {
        QFETCH(QString, flag);
        QFETCH(QPoint, mark);
        QFETCH(QPoint, box);
        writeStudents({{{"Ad", "Ayşe"}, {"Numara", "407"}}});
        RunState& rs = runState();
        rs.FmtHeaderFlag = flag;
        rs.TextFieldCount = 1;
        setTypedTextRow(1, 3, 12, 2, 12);
        rs.WindowType[1] = QStringLiteral("D");
        rs.WindowFirstColumn[1] = 5;
        rs.WindowFirstRow[1] = 10;
        rs.WindowCharset[1] = QStringLiteral("0123456789");
        rs.WindowLength[1] = QStringLiteral("3");
        rs.CodingHeadingFlag[1] = QStringLiteral("1");
        setCodingRow(2, 2, 1);
        // The photo is looked up by the value of kind 2, Numara, so the file is named 407.jpg. At
        // 60 by 72 it has the same proportions as the 1500 by 1800 box, and solid black makes its
        // centre easy to measure.
        QImage black(60, 72, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(m_temp.filePath(QStringLiteral("407.jpg"))));
        rs.PictureFieldKind = 2;
        rs.PictureFolder = m_temp.path();
        rs.PictureLeft = 6000;
        rs.PictureTop = 8000;
        rs.PictureWidth = 1500;
        rs.PictureHeight = 1800;
        showPreview();
        printWith(pressPrint);
        QCOMPARE(m_printers->files.size(), 1);
        const QString pdf = m_printers->files.front();

        // Text: 0.5 mm at most from where it was typed.
        const double pointsPerCm = 72 / 2.54;
        const std::vector<pdftools::TextBox> words = pdftools::textBoxes(pdf, 1);
        const std::optional<pdftools::TextBox> name = pdftools::findWord(words, QStringLiteral("Ayşe"));
        QVERIFY(name);
        const QPointF typed = name->points.topLeft() / pointsPerCm;
        // 0.05 cm is the 0.5 mm allowed. The text box is measured in points from the paper's
        // corner, like the typed centimetres, so no section origin is taken off here.
        QVERIFY2(
            qAbs(typed.x() - 12) <= 0.05 && qAbs(typed.y() - 2) <= 0.05,
            qPrintable(
                QStringLiteral("typed at 12, 2 cm, printed at %1, %2 cm").arg(typed.x()).arg(typed.y())));
        // The character box's digit, from the section's origin 567, 710.
        const std::optional<pdftools::TextBox> digit = pdftools::findWord(words, QStringLiteral("4"));
        QVERIFY(digit);
        // A point is 20 twips. Taking off the section's origin makes the result comparable with
        // the box column of the data.
        const QPointF boxAt = digit->points.topLeft() * 20 - QPointF(567, 710);
        QVERIFY2(QLineF(boxAt, box).length() <= 28,
                 qPrintable(QStringLiteral("box at %1, %2 in the section").arg(boxAt.x()).arg(boxAt.y())));

        // A 14 pt mark's circle (168 twips across) is centred 105 twips right of and 140 below its
        // frame's corner, and is looked for short of its neighbours 240 twips away; the photo fills
        // its frame and is looked for in a square that holds it whole.
        const std::pair<QPointF, double> blobs[] = {
            {QPointF(567, 710) + mark + QPointF(105, 140), 120},
            {QPointF(567 + 6000 + 750, 710 + 8000 + 900), 1200},
        };
        QString message;
        const QImage paper = pdftools::rasterise(pdf, 1, 300);
        // A4 is 210 by 297 mm, or 2480 by 3508 pixels at 300 dpi. A raster cropped to the
        // printable area would shift every position measured below.
        QVERIFY(qAbs(paper.width() - 2480) <= 1 && qAbs(paper.height() - 3508) <= 1); // the whole A4 sheet
        for (const auto& [expected, reach] : blobs)
            QVERIFY2(blobAt(paper, QPointF(), 300.0 / 1440, expected, reach, &message), qPrintable(message));

        // The preview shows the same paper: the sheet is drawn 12 pixels into its canvas.
        SheetViewer* viewer = preview()->CRViewer1();
        viewer->setZoom(SheetViewer::Zoom::Percent, 200);
        const QImage screen = viewer->findChild<QWidget*>(QStringLiteral("sheet"))->grab().toImage();
        // Makes sure that the grabbed widget holds the full width of the paper and not just the
        // part visible in the window.
        QVERIFY(screen.width() >= int(Report::paperSize().width() * viewer->scale()));
        for (const auto& [expected, reach] : blobs)
            QVERIFY2(blobAt(screen, QPointF(12, 12), viewer->scale(), expected, reach, &message),
                     qPrintable(message));
    }

    // From 5 to 2 is an empty range, and the operator is told so with a single message.
    void printNothingInRange() {
        showPreview();
        printWith([](FormWidget* d) {
            choosePages(d, QStringLiteral("5"), QStringLiteral("2"));
            pressPrint(d);
        });
        QCOMPARE(m_dialogs->messages.size(), 1);
    }

    void printLandscape() {
        showPreview();
        printWith([](FormWidget* d) {
            d->findChild<QRadioButton*>(QStringLiteral("optOrien(1)"))->click();
            pressPrint(d);
        });
        QCOMPARE(m_printers->jobs.size(), size_t(1));
        QCOMPARE(m_printers->jobs.front().orientation, 2);
        // The choice made in the dialog reaches the report as well as the job, so the pages are
        // laid out for the same paper the printer is given.
        QCOMPARE(preview()->report()->orientation(), 2);
        // The next print click opens the dialog in portrait again.
        printWith([](FormWidget* d) {
            QVERIFY(d->findChild<QRadioButton*>(QStringLiteral("optOrien(0)"))->isChecked());
            pressPrint(d);
        });
        QCOMPARE(m_printers->jobs.back().orientation, 1);
    }

    void cancelPrintsNothing() {
        showPreview();
        printWith([](FormWidget* d) {
            d->findChild<QRadioButton*>(QStringLiteral("optOrien(1)"))->click();
            d->findChild<QPushButton*>(QStringLiteral("cmdQuit"))->click();
        });
        QVERIFY(m_printers->jobs.empty());
        // "İptal" only hid the dialog: the next print shows it as it was left.
        printWith([](FormWidget* d) {
            // The button keeps the cancelled choice although printWith has just found the run
            // state back at portrait. The two are separate, and only a dialog that was not merely
            // hidden starts afresh.
            QVERIFY(d->findChild<QRadioButton*>(QStringLiteral("optOrien(1)"))->isChecked());
            d->close();
        });
        QVERIFY(m_printers->jobs.empty());
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void hiddenDialogOutlivesThePreview() {
        showPreview();
        printWith([](FormWidget* d) {
            choosePages(d, QStringLiteral("2"), QString());
            d->findChild<QPushButton*>(QStringLiteral("cmdQuit"))->click();
        });
        preview()->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        showPreview();
        printWith([](FormWidget* d) {
            // The preview was closed in between, yet the page typed before cancelling is still
            // there. With an empty last page it prints sheet 2 alone.
            QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("Text1(0)"))->text(), QStringLiteral("2"));
            pressPrint(d);
        });
        QCOMPARE(printedNumbers(m_printers->files.front()), QStringList{"N1002"});
    }

    void printFailureIsTold_data() {
        QTest::addColumn<bool>("installed");
        // The enum is carried as an int, which QFETCH can read without registering the type.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("queue refuses") << true << int(JobResult::Failed)
                                       << "Cevap kağıtları yazdırılamadı: Test yazıcısı işi kabul etmedi.";
        // The printer is still listed and can be chosen here, and is missing only when the job is
        // sent. That is why this message names it and the one in the row below cannot.
        QTest::newRow("printer gone")
            << true << int(JobResult::NoPrinter) << "Yazıcı bulunamadı: Test. Cevap kağıtları yazdırılamadı.";
        QTest::newRow("no printer installed")
            << false << int(JobResult::Sent) << "Yazıcı bulunamadı; cevap kağıtları yazdırılamadı.";
    }
    void printFailureIsTold() {
        QFETCH(bool, installed);
        QFETCH(int, answer);
        QFETCH(QString, message);
        m_printers->installed = installed;
        m_printers->answer = JobResult(answer);
        showPreview();
        printWith([&](FormWidget* d) {
            if (!installed)
                QCOMPARE(d->findChild<QComboBox*>(QStringLiteral("cboPrinter"))->count(), 0);
            pressPrint(d);
        });
        QCOMPARE(m_dialogs->messages, QStringList{message});
        // A failed print leaves the preview open, so the operator can try again.
        QVERIFY(preview()->isLoaded());
    }

    void capacityWarning() {
        // Four 50-character windows of digits need 200 marks; the pool holds 150.
        RunState& rs = runState();
        std::vector<Student> students;
        const QString digits = QString(QStringLiteral("0123456789")).repeated(5);
        // Sheets 1 and 3 ask for 50 + 50 + 50 + 1 = 151 marks, just one more than the pool holds,
        // while sheet 2 asks for 200. Each of the three overflows.
        for (int i = 1; i <= 3; ++i)
            students.push_back(
                {{"TC", digits}, {"Numara", digits}, {"Ad", digits}, {"Soyad", i == 2 ? digits : "1"}});
        writeStudents(students);
        rs.TextFieldCount = 0;
        rs.FmtHeaderFlag = QStringLiteral("D");
        for (int w = 1; w <= 4; ++w) {
            rs.WindowType[w] = QStringLiteral("D");
            rs.WindowFirstColumn[w] = 2 * w;
            rs.WindowFirstRow[w] = 10 * w;
            rs.WindowCharset[w] = QStringLiteral("0123456789");
            rs.WindowLength[w] = QStringLiteral("50");
            // Row, kind and window share one number, so the four windows show kinds 1 to 4. With
            // no text rows the coding rows begin at row 1.
            setCodingRow(w, w, w);
        }
        showPreview();
        QVERIFY(m_dialogs->messages.isEmpty()); // not while the page is being formatted
        // The warning waits in the event queue until formatting is over, so the events have to be
        // run before it can be seen.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->messages,
                 QStringList{QStringLiteral("1. kağıtta kodlama alanları kapasiteyi aşıyor; "
                                            "fazla karakterler basılmadı.")});
        // Once per load: another overflowing sheet shown later says nothing more.
        preview()->CRViewer1()->showPage(2);
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->messages.size(), 1);

        // Printing tells it once more, naming the first sheet of the print that overflowed.
        m_dialogs->messages.clear();
        printWith([](FormWidget* d) {
            // Sheets 2 and 3 both overflow, but the range gives one message and it carries the
            // sheet's own number, 2, not its place in the print.
            choosePages(d, QStringLiteral("2"), QStringLiteral("3"));
            pressPrint(d);
        });
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->messages,
                 QStringList{QStringLiteral("2. kağıtta kodlama alanları kapasiteyi aşıyor; "
                                            "fazla karakterler basılmadı.")});
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
