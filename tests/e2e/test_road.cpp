// The whole road, offscreen: start window, Step 1 with the sample layout file, a saved form type,
// Step 2 with the sample class list, the run, the preview, the printer dialog and two prints on
// the CUPS PDF queue, whose PDF files are read back: one page per student, copies and page range,
// barcodes that decode, and measured from the paper's edges: text fields where they were typed,
// bubbles and character boxes where the students' numbers put them, a cover where a student's
// flag asks for one.
#include "../report/CupsQueue.h"
#include "../report/SheetFixture.h"

#include "Ana.h"
#include "BarcodeFont.h"
#include "ControlSpec.h"
#include "Database.h"
#include "Dialogs.h"
#include "PreCevap.h"
#include "PrinterService.h"
#include "RunState.h"
#include "ScriptedDialogs.h"
#include "SheetViewer.h"
#include "TableLayouts.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"
#include "frmPencere2.h"
#include "frmPrinterSetUp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>

using namespace brelunda;

namespace {

const QString SampleWorkbook = QStringLiteral(RESOURCES_DIR "/ornek_sinif.xls");
const QString LayoutFile = QStringLiteral(RESOURCES_DIR "/ornek.fmt");

struct Student {
    QString tc;
    QString number;
    QString name;
    QString surname;
    bool covered = false;
};

// Pages are read back at 150 dpi.
constexpr int Dpi = 150;
constexpr double PixelsPerTwip = Dpi / 1440.0;
// Where the details section's corner lies on the paper, in twips: the layout's formulas place
// every mark, box and cover from there.
const QPoint Section(567, 710);

// The real printer service, with every job titled for this run alone: other tests print on the
// same queue at the same time. The program's own titles are kept.
class OwnTitledPrinters : public PrinterService {
public:
    explicit OwnTitledPrinters(std::unique_ptr<PrinterService> real) : m_real(std::move(real)) {}

    QString title;
    QStringList programTitles;

    std::vector<PrinterEntry> installedPrinters() override { return m_real->installedPrinters(); }
    std::optional<PrinterEntry> currentPrinter() override { return m_real->currentPrinter(); }
    bool select(const QString& deviceName) override { return m_real->select(deviceName); }
    int orientation() override { return m_real->orientation(); }
    bool setOrientation(int orientation) override { return m_real->setOrientation(orientation); }
    JobResult print(const PrintJob& job, const std::function<bool(QPrinter&)>& paint) override {
        programTitles << job.title;
        PrintJob own = job;
        own.title = title;
        return m_real->print(own, paint);
    }

private:
    std::unique_ptr<PrinterService> m_real;
};

template <typename T> T* child(QWidget* form, const QString& name) {
    T* w = form ? form->findChild<T*>(name) : nullptr;
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

void choose(QComboBox* list, const QString& text) {
    list->setCurrentIndex(list->findText(text));
    if (list->currentText() != text)
        qFatal("%s is not offered", qPrintable(text));
}

// The Code 128 symbols on each page of a PDF.
QStringList barcodes(const QString& pdf, int pages) {
    QStringList out;
    QTemporaryDir dir;
    for (int page = 1; page <= pages; ++page) {
        const QImage image = pdftools::rasterise(pdf, page, Dpi);
        const QString file = dir.filePath(QStringLiteral("page%1.png").arg(page));
        image.save(file);
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"),
                   {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                    QStringLiteral("-Scode128.enable"), file});
        zbar.waitForFinished(60000);
        out << QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }
    return out;
}

} // namespace

class TestRoad : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    ScriptedDialogs* m_dialogs = nullptr;
    OwnTitledPrinters* m_printers = nullptr;
    std::vector<Student> m_students;

    WindowHost& host() { return WindowHost::instance(); }

    // Presses the preview's print button and answers the printer dialog with `act`; the job goes
    // out under `title`.
    void print(PreCevap* preview, const QString& title, const std::function<void(FormWidget*)>& act) {
        m_printers->title = title;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            WindowObject* dialog = host().object(WindowNames::PrinterSetup);
            QVERIFY(dialog && dialog->form() && dialog->form()->isVisible());
            FormWidget* f = dialog->form();
            QCOMPARE(child<QComboBox>(f, QStringLiteral("cboPrinter"))->currentText(), cupsqueue::name());
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("txtPort"))->text(),
                     QStringLiteral("cups-pdf:/brelunda"));
            act(f);
            answered = true;
        });
        child<QToolButton>(preview->form(), QStringLiteral("Picture2(4)"))->click();
        QVERIFY(answered);
    }

    // The paper position of the mark of digit `d` for character k (1-based) of an upright "D"
    // window, in twips.
    static QRect bubble(int window, int k, int d) {
        const RunState& rs = runState();
        const int x0 = rs.WindowFirstColumn[window];
        const int y0 = rs.WindowFirstRow[window];
        return QRect(Section + QPoint(240 * (x0 + k) - 500, 240 * (y0 + d + 2) - 75), QSize(240, 300));
    }

    // The digit whose bubble is filled for each character of a window, read from a page;
    // '?' where no bubble of the column stands out.
    static QString codedDigits(const QImage& page, int window, int length) {
        const auto darkness = [&](const QRect& twips) {
            const QRect px(int(twips.x() * PixelsPerTwip), int(twips.y() * PixelsPerTwip),
                           int(twips.width() * PixelsPerTwip), int(twips.height() * PixelsPerTwip));
            double sum = 0;
            int n = 0;
            for (int y = px.top(); y <= px.bottom(); ++y)
                for (int x = px.left(); x <= px.right(); ++x, ++n)
                    sum += 255 - qGray(page.pixel(x, y));
            return n ? sum / n : 0.0;
        };
        QString out;
        for (int k = 1; k <= length; ++k) {
            std::array<double, 10> dark{};
            for (int d = 0; d <= 9; ++d)
                dark[d] = darkness(bubble(window, k, d));
            const int best = int(std::max_element(dark.begin(), dark.end()) - dark.begin());
            double second = 0;
            for (int d = 0; d <= 9; ++d)
                if (d != best)
                    second = std::max(second, dark[d]);
            out += dark[best] > 40 && second < dark[best] / 3 ? QChar(u'0' + best) : QChar(u'?');
        }
        return out;
    }

    // Whether the page shows the ink of `text`, drawn in `font` (its pixel size in twips) from a
    // text box whose corner is at `box` (twips from the paper's corner), beginning within 0.5 mm of
    // where the font puts it: the baseline lies the font's ascent below the box's top. The printed
    // PDF's text is measured as ink, since the queue's conversion keeps glyph positions but not
    // their characters. Only ink from `reach` twips above and left of the text to its bottom right
    // counts.
    static bool inkAt(const QImage& page, const QString& text, const QFont& font, QPointF box, double reach,
                      QString* message) {
        const QFontMetricsF metrics(font);
        const QRectF ink = metrics.tightBoundingRect(text).translated(box + QPointF(0, metrics.ascent()));
        const QRectF area = ink.adjusted(-reach, -reach, 0, 0);
        const std::optional<pdftools::DarkPixels> dark = pdftools::darkPixels(
            page, QRectF(area.topLeft() * PixelsPerTwip, area.size() * PixelsPerTwip).toAlignedRect());
        *message = QStringLiteral("%1 from a box at %2, %3 twips: ink wanted from %4, %5")
                       .arg(text)
                       .arg(box.x())
                       .arg(box.y())
                       .arg(ink.left())
                       .arg(ink.top());
        if (!dark) {
            *message += QStringLiteral(", none there");
            return false;
        }
        const QPointF at = dark->bounds.topLeft() / PixelsPerTwip;
        *message += QStringLiteral(", found from %1, %2").arg(at.x()).arg(at.y());
        return QLineF(at, ink.topLeft()).length() <= 28;
    }

private slots:
    void initTestCase() {
        if (QPrinterInfo::printerInfo(cupsqueue::name()).isNull()) {
            if (cupsqueue::mustExist())
                QFAIL("the CUPS PDF queue is missing: scripts/start-printer.sh did not run");
            QSKIP("no CUPS PDF queue on this machine (run scripts/start-printer.sh as root)");
        }
        QVERIFY(BarcodeFont::install());

        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings settings(ApplicationTitle, ApplicationTitle);
        settings.setValue(QStringLiteral("Options/Printer"), cupsqueue::name());

        // The program folder holds the delivered database and the cover picture.
        const QString folder = QCoreApplication::applicationDirPath();
        QFile::remove(folder + u'/' + DatabaseFileName);
        QVERIFY(QFile::copy(QStringLiteral(DELIVERED_DB), folder + u'/' + DatabaseFileName));
        QFile::setPermissions(folder + u'/' + DatabaseFileName, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(folder + QStringLiteral("/bualani.bmp"));
        QVERIFY(QFile::copy(QStringLiteral(RESOURCES_DIR "/bualani.bmp"),
                            folder + QStringLiteral("/bualani.bmp")));

        auto dialogs = std::make_unique<ScriptedDialogs>();
        // The open-file question is answered with the sample class list.
        dialogs->fileAnswer = [](const ScriptedDialogs::FileQuestion& q) {
            return q.filter.contains(QStringLiteral("xls")) ? SampleWorkbook : QString();
        };
        m_dialogs = dialogs.get();
        setDialogService(std::move(dialogs));
        auto printers = std::make_unique<OwnTitledPrinters>(setPrinterService(nullptr));
        m_printers = printers.get();
        setPrinterService(std::move(printers));

        host().registerWindow(WindowNames::Start, [] { return std::make_unique<Ana>(); });
        host().registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });
        host().registerWindow(WindowNames::Step2, [] { return std::make_unique<frmPencere2>(); });
        host().registerWindow(WindowNames::Preview, [] { return std::make_unique<PreCevap>(); });
        host().registerWindow(WindowNames::PrinterSetup, [] { return std::make_unique<frmPrinterSetUp>(); });
    }

    void stepOneSavesAndHandsOver() {
        host().show(WindowNames::Start);
        child<QPushButton>(host().object(WindowNames::Start)->form(), QStringLiteral("Command1"))->click();
        auto* step1 = host().objectAs<frmPencere>(WindowNames::Step1);
        QVERIFY(step1 && step1->isLoaded());

        step1->Combo2()->setEditText(QStringLiteral("Uçtan Uca Sınav"));
        QVERIFY(!step1->Text2()->text().isEmpty());
        step1->Text3()->setText(LayoutFile);
        QCOMPARE(step1->fmtFile().WindowCount, 16);

        // Name and surname beside the coding area, the barcode near the foot of the sheet.
        const struct {
            const char* field;
            const char* left;
            const char* top;
            const char* size;
        } textRows[] = {{"Ad", "12", "2", "12"}, {"Soyad", "12", "2,7", "12"}, {"Barkod", "3", "24", "36"}};
        for (int k = 0; k < 3; ++k) {
            choose(step1->Combo1(k), QString::fromLatin1(textRows[k].field));
            step1->Text1(2 * k)->setText(QString::fromLatin1(textRows[k].left));
            step1->Text1(2 * k + 1)->setText(QString::fromLatin1(textRows[k].top));
            step1->Text4(k)->setText(QString::fromLatin1(textRows[k].size));
        }

        // Identity number in window 1 and student number in window 2, both with their character
        // boxes; the first cover flag over window 12. All picked on the grid.
        step1->button(QStringLiteral("Command2"))->click();
        const struct {
            const char* field;
            int window;
            bool heading;
        } codingRows[] = {{"TC", 1, true}, {"Numara", 2, true}, {"Kapama 1", 12, false}};
        for (int r = 0; r < 3; ++r) {
            choose(step1->Combo1(frmPencere::TextRows + r), QString::fromUtf8(codingRows[r].field));
            QCOMPARE(step1->CurrentCodingRow(), r);
            const HitRect& hit = step1->grid().WindowHitRect[codingRows[r].window];
            step1->Picture1_MouseUp(1, 0, (hit.Left + hit.Right) / 2, (hit.Top + hit.Bottom) / 2);
            QCOMPARE(step1->Text1(80 + 2 * r)->text(), QString::number(codingRows[r].window));
            step1->Check1(r)->setChecked(codingRows[r].heading);
        }
        step1->button(QStringLiteral("Command3"))->click();
        step1->button(QStringLiteral("Command5"))->click();

        auto* step2 = host().objectAs<frmPencere2>(WindowNames::Step2);
        QVERIFY(step2 && step2->isLoaded());
        QCOMPARE(runState().TextFieldCount.value(), qint16(3));
        QCOMPARE(step2->ExcelColumns()[1], QStringLiteral("TC Kimlik No"));
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void stepTwoRunsAndPreviewShowsEveryStudent() {
        auto* step2 = host().objectAs<frmPencere2>(WindowNames::Step2);
        QVERIFY(step2 && step2->isLoaded());
        FormWidget* f = step2->form();
        for (int r = 0; r < frmPencere2::MappingRows; ++r)
            child<QComboBox>(f, arrayName(QStringLiteral("Combo1"), r))->setCurrentIndex(-1);
        const QStringList targets{QStringLiteral("TC"), QStringLiteral("Numara"), QStringLiteral("Ad"),
                                  QStringLiteral("Soyad")};
        for (int r = 0; r < targets.size(); ++r)
            choose(child<QComboBox>(f, arrayName(QStringLiteral("Combo1"), r)), targets[r]);
        QCOMPARE(step2->ExcelColumns()[13], QStringLiteral("Kapama 1"));
        choose(child<QComboBox>(f, arrayName(QStringLiteral("Combo1"), 12)), QStringLiteral("Kapama 1"));
        choose(child<QComboBox>(f, QStringLiteral("Combo3")), QStringLiteral("Öğrenci No"));
        choose(child<QComboBox>(f, arrayName(QStringLiteral("Combo1"), 33)), QStringLiteral("Barkod"));
        child<QPushButton>(f, QStringLiteral("Command3"))->click();

        auto* preview = host().objectAs<PreCevap>(WindowNames::Preview);
        QVERIFY(preview && preview->isLoaded());

        // What the run imported, in import order.
        auto db = Database::open(QCoreApplication::applicationDirPath() + u'/' + DatabaseFileName);
        auto rows = db->openSnapshot(AnaKodTable);
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            m_students.push_back({rows->value(QStringLiteral("TC")).value_or(QString()).trimmed(),
                                  rows->value(QStringLiteral("Numara")).value_or(QString()).trimmed(),
                                  rows->value(QStringLiteral("Ad")).value_or(QString()).trimmed(),
                                  rows->value(QStringLiteral("Soyad")).value_or(QString()).trimmed(),
                                  rows->value(QStringLiteral("Kapama 1")) == QStringLiteral("1")});
        QCOMPARE(int(m_students.size()), 32);
        QVERIFY(!m_students[0].covered && !m_students[1].covered && m_students[31].covered);
        QCOMPARE(m_students.front().number, QStringLiteral("1001"));
        QCOMPARE(m_students.front().tc.size(), 11);

        SheetViewer* viewer = preview->CRViewer1();
        QCOMPARE(viewer->pageCount(), 32);
        QCOMPARE(viewer->currentPage(), 1);
        const PageItem* name = viewer->shownPage()->find(QStringLiteral("Field3"));
        QVERIFY(name);
        QCOMPARE(name->text.trimmed(), m_students.front().name);
        const auto& row = runState().FieldTable[1];
        QCOMPARE(name->frame.topLeft(), QPoint(int(row[2].toNumber()), int(row[3].toNumber())));
        QVERIFY(viewer->shownPage()->find(QStringLiteral("Field40")));
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void printsEverySheetOnce() {
        auto* preview = host().objectAs<PreCevap>(WindowNames::Preview);
        QVERIFY(preview && preview->isLoaded() && !m_students.empty());
        const QString title = cupsqueue::uniqueTitle(QStringLiteral("road"));
        print(preview, title, [](FormWidget* d) {
            QCOMPARE(child<QLineEdit>(d, QStringLiteral("txtCopies"))->text(), QStringLiteral("1"));
            child<QPushButton>(d, QStringLiteral("cmdPrint"))->click();
        });
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(m_printers->programTitles.last(), QStringLiteral("Cevap Kağıtları"));
        const QString pdf = cupsqueue::waitForJob(title);
        QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
        QCOMPARE(pdftools::pageCount(pdf), 32);

        QStringList expected;
        for (const Student& s : m_students)
            expected << s.number;
        QCOMPARE(barcodes(pdf, 32), expected);

        const RunState& rs = runState();
        // The fonts the sheet's texts print in, as the preview formatted them.
        QVERIFY(preview->CRViewer1()->shownPage());
        const FormattedPage& shown = *preview->CRViewer1()->shownPage();
        const auto font = [&](const QString& object) {
            const PageItem* item = shown.find(object);
            return item ? item->font : QFont();
        };
        QString message;
        for (int page : {1, 2, 32}) {
            const QImage image = pdftools::rasterise(pdf, page, Dpi);
            QVERIFY(!image.isNull());
            const Student& s = m_students[page - 1];
            QCOMPARE(codedDigits(image, 1, 11), s.tc);
            QCOMPARE(codedDigits(image, 2, 6).left(s.number.size()), s.number);

            // Text fields where they were typed, in centimetres from the paper's edges.
            QVERIFY2(inkAt(image, s.name, font(QStringLiteral("Field3")), QPointF(12, 2) * 567, 60, &message),
                     qPrintable(message));
            QVERIFY2(
                inkAt(image, s.surname, font(QStringLiteral("Field4")), QPointF(12, 2.7) * 567, 60, &message),
                qPrintable(message));
            QVERIFY2(inkAt(image, sheetfixture::code128B(s.number), font(QStringLiteral("Field40")),
                           QPointF(3, 24) * 567, 200, &message),
                     qPrintable(message));

            // Each character of the identity number in its box above its column of bubbles.
            const int x0 = rs.WindowFirstColumn[1];
            const int y0 = rs.WindowFirstRow[1];
            for (int k = 1; k <= 11; ++k) {
                const QPointF box = Section + QPointF(240 * (x0 + k) - 450, 240 * (y0 + 1) - 75);
                QVERIFY2(inkAt(image, s.tc.mid(k - 1, 1), font(QStringLiteral("Text50")), box, 60, &message),
                         qPrintable(message));
            }

            // The cover of window 12 on a covered student's sheet only: its dark border is the
            // cover's frame, and nothing else prints in or around it.
            const int w = 12;
            const QRectF cover(
                Section + QPointF(240 * rs.WindowFirstColumn[w] - 590, 240 * rs.WindowFirstRow[w] + 300),
                QSizeF(1380, 240 * Cell(rs.WindowLength[w]).toNumber()));
            const QRectF around = cover.adjusted(-300, -300, 300, 300);
            const std::optional<pdftools::DarkPixels> dark = pdftools::darkPixels(
                image,
                QRectF(around.topLeft() * PixelsPerTwip, around.size() * PixelsPerTwip).toAlignedRect());
            if (!s.covered) {
                QVERIFY2(!dark, qPrintable(QStringLiteral("a cover on page %1").arg(page)));
                continue;
            }
            QVERIFY2(dark, qPrintable(QStringLiteral("no cover on page %1").arg(page)));
            const QRectF at(dark->bounds.topLeft() / PixelsPerTwip, dark->bounds.size() / PixelsPerTwip);
            QVERIFY2(
                QLineF(at.topLeft(), cover.topLeft()).length() <= 28 &&
                    QLineF(at.bottomRight(), cover.bottomRight()).length() <= 28,
                qPrintable(QStringLiteral("cover from %1, %2 to %3, %4 twips, framed for %5, %6 to %7, %8")
                               .arg(at.left())
                               .arg(at.top())
                               .arg(at.right())
                               .arg(at.bottom())
                               .arg(cover.left())
                               .arg(cover.top())
                               .arg(cover.right())
                               .arg(cover.bottom())));
        }
        QFile::remove(pdf);
    }

    void printsARangeWithCopies() {
        auto* preview = host().objectAs<PreCevap>(WindowNames::Preview);
        QVERIFY(preview && preview->isLoaded() && !m_students.empty());
        const QString title = cupsqueue::uniqueTitle(QStringLiteral("roadrange"));
        print(preview, title, [](FormWidget* d) {
            child<QLineEdit>(d, QStringLiteral("txtCopies"))->setText(QStringLiteral("2"));
            child<QLineEdit>(d, QStringLiteral("Text1(0)"))->setText(QStringLiteral("2"));
            child<QLineEdit>(d, QStringLiteral("Text1(1)"))->setText(QStringLiteral("3"));
            child<QPushButton>(d, QStringLiteral("cmdPrint"))->click();
        });
        QVERIFY(m_dialogs->messages.isEmpty());
        const QString pdf = cupsqueue::waitForJob(title);
        QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
        QCOMPARE(pdftools::pageCount(pdf), 4);
        const QString second = m_students[1].number;
        const QString third = m_students[2].number;
        QCOMPARE(barcodes(pdf, 4), (QStringList{second, second, third, third}));
        QFile::remove(pdf);
    }

    void cleanupTestCase() {
        host().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestRoad)
#include "test_road.moc"
