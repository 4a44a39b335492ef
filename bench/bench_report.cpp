// Formats and paints 1,000 answer sheets of a full layout (20 text fields, the barcode, 17 coding
// rows of eight characters with character boxes on eight of them, a cover and a photo per student)
// into one PDF, beside a baseline that paints the same primitives with plain QPainter calls and
// decodes the same photos. Also times sheet 1 and sheet 1,000 alone, and the resident memory as
// the sheets go by. Prints the best of two rounds.

#include "BarcodeFont.h"
#include "CevapKagit2.h"
#include "PagePainter.h"
#include "SheetFixture.h"
#include "SheetLayout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace brelunda;
using namespace sheetfixture;

namespace {

// The memory line printed at the end names 250, 500, 750 and 1000 sheets in fixed text, so a
// change here has to change that text too.
constexpr int Sheets = 1000;
constexpr int CodingRows = 17;
constexpr int RowLength = 8;
constexpr int HeadingRows = 8;
constexpr int Rounds = 2;
const QString Digits = QStringLiteral("0123456789");

// The second field of statm counts resident pages: 5,000 pages of 4,096 bytes give 5,000 * 4 =
// 20,000 KB. Gives -1 if the file cannot be read or has too few fields.
long residentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Text kinds 1..19 and 23 (20 text fields), plus the barcode.
const std::vector<int>& textKinds() {
    // Built on the first call and then shared. A kind's index in this list fixes its place on the
    // sheet for the report and the baseline alike.
    static const std::vector<int> kinds = [] {
        std::vector<int> k;
        for (int kind = 1; kind <= 19; ++kind)
            k.push_back(kind);
        k.push_back(23);
        return k;
    }();
    return kinds;
}

// Two columns of ten lines: index 0 lies at (600, 300), index 1 at (6000, 300) and index 19 at
// (6000, 2640).
QPoint textPosition(int index) {
    return QPoint(600 + 5400 * (index % 2), 300 + 260 * (index / 2));
}

// Digits that vary with sheet, row and place but repeat from run to run: sheet 0, row 1 gives
// 34729892.
QString codeOf(int sheet, int row) {
    QString code;
    for (int k = 0; k < RowLength; ++k)
        code += QChar(u'0' + (sheet * 7 + row * 3 + k * k) % 10);
    return code;
}

// One record, with values keyed by kind. Text fields and coding rows share keys, so the order
// counts: the codes replace the texts of kinds 1 to 17, then kind 2 takes the student number.
// Texts remain in kinds 18, 19 and 23, and row 2 has six characters instead of eight.
std::vector<QString> student(int sheet) {
    std::map<int, QString> values;
    for (int kind : textKinds())
        values[kind] = QStringLiteral("Öğrenci %1 alan %2").arg(sheet + 1).arg(kind);
    for (int row = 1; row <= CodingRows; ++row)
        values[row] = codeOf(sheet, row);
    values[2] = QString::number(100000 + sheet);
    values[34] = QStringLiteral("1");
    values[40] = code128B(QString::number(100000 + sheet));
    return record(values);
}

// Fills the shared run state that Baseline::paint reads as well: field rows 1 to 20 are the texts,
// 21 to 37 the coding rows and 38 the cover.
void setUpRun(const QString& photoFolder) {
    resetRunState();
    RunState& rs = runState();
    rs.TextFieldCount = static_cast<int>(textKinds().size());
    int row = 1;
    for (std::size_t i = 0; i < textKinds().size(); ++i, ++row)
        rs.FieldTable[row][0] = textKinds()[i];
    for (int r = 1; r <= CodingRows; ++r, ++row) {
        // Four windows stand side by side, nine columns apart, and each further band lies ten rows
        // lower: window 6 starts at row 22, column 11, and window 17 at row 52, column 2.
        window(r, QStringLiteral("D"), 12 + 10 * ((r - 1) / 4), 2 + 9 * ((r - 1) % 4), Digits,
               QString::number(RowLength));
        codingRow(row, r, r);
        rs.CodingHeadingFlag[r] = r <= HeadingRows ? QStringLiteral("1") : QStringLiteral("0");
    }
    // Window 18 is the first number after the 17 coding rows, so a larger CodingRows would
    // overwrite it. The baseline's cover position repeats this row 2 and column 38.
    window(18, QStringLiteral("D"), 2, 38, Digits, QStringLiteral("5"));
    codingRow(row, 34, 18);
    rs.PictureFieldKind = 2;
    rs.PictureFolder = photoFolder;
}

// What the preview does once before formatting.
void placeOnce(CevapKagit2& report) {
    // Hides every object whose name starts with "Field" first, so that only the twenty texts and
    // the barcode, switched on below, take part.
    for (int p = 1; p <= report.Section3.count(); ++p)
        if (report.Section3.item(p).Name().startsWith(u"Field"))
            report.Section3.item(p).setSuppress(true);
    for (std::size_t i = 0; i < textKinds().size(); ++i) {
        ReportObject& field = report.Section3.item(QStringLiteral("Field%1").arg(textKinds()[i]));
        field.setSuppress(false);
        field.setLeft(textPosition(int(i)).x());
        field.setTop(textPosition(int(i)).y());
    }
    ReportObject& barcode = report.Section3.item(QStringLiteral("Field40"));
    barcode.setSuppress(false);
    barcode.setLeft(600);
    barcode.setTop(13200);
    // The same rectangle is written out in Baseline::paint; the two must change together for the
    // comparison to hold.
    report.Picture8.setLeft(8400);
    report.Picture8.setTop(13000);
    report.Picture8.setWidth(1700);
    report.Picture8.setHeight(2268);
    report.Picture1.setHeight(1200);
}

// Everything is set before a painter begins on the printer. Full page and zero margins put the
// origin at the paper's corner, where the sheet's coordinates start.
struct Pdf {
    explicit Pdf(const QString& path) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(), QPageLayout::Point);
    }
    QPrinter printer{QPrinter::HighResolution};
};

// The same sheet drawn by hand from the same records: fonts made once, positions from the
// layout formulas, the photo decoded straight from its file.
class Baseline {
public:
    // Keeps a reference to `rows`, which must outlive this object. The cover is loaded by a
    // relative name, so main has to change to the folder and copy the picture there first. Fonts
    // and cover are made here, outside the timed part.
    Baseline(const QString& photoFolder, const std::vector<std::vector<QString>>& rows)
        : m_photos(photoFolder), m_rows(rows) {
        m_field = QFont(QStringLiteral("Liberation Sans"));
        m_field.setPixelSize(200);
        m_field.setBold(true);
        m_box = QFont(QStringLiteral("Liberation Mono"));
        m_box.setPixelSize(220);
        m_box.setBold(true);
        m_barcode = QFont(QStringLiteral("Code 128"));
        m_barcode.setPixelSize(960);
        m_cover = QImage(QStringLiteral("bualani.bmp"));
    }

    void paint(int sheet, QPainter& painter) {
        const RunState& rs = runState();
        const std::vector<QString>& row = m_rows[sheet];
        // Text is drawn with the pen and bubbles are filled with the brush, so the pen goes off
        // for the bubbles and must come back before the box characters.
        painter.setPen(Qt::black);
        painter.setBrush(Qt::black);
        painter.setFont(m_field);
        for (std::size_t i = 0; i < textKinds().size(); ++i)
            painter.drawText(textPosition(int(i)) + QPoint(0, 181), row[columnOfKind(textKinds()[i])]);
        painter.setFont(m_barcode);
        painter.drawText(QPoint(600, 13200 + 800), row[columnOfKind(40)]);
        painter.setPen(Qt::NoPen);
        for (int r = 1; r <= CodingRows; ++r) {
            const double x0 = rs.WindowFirstColumn[r];
            const double y0 = rs.WindowFirstRow[r];
            const QString& code = row[columnOfKind(r)];
            for (int k = 1; k <= RowLength && k <= code.size(); ++k) {
                // A digit d fills the bubble d + 1 places down; a character that is no digit gives
                // -1 + 1 = 0 and no bubble. For sheet 0, row 1, the leading 3 gives b = 4 and a
                // circle of 168 at (241, 4061).
                const int b = code[k - 1].digitValue() + 1;
                if (b > 0)
                    painter.drawEllipse(
                        QRectF(240 * (x0 + k) - 500 + 21, 240 * (y0 + b + 1) - 75 + 56, 168, 168));
            }
        }
        painter.setPen(Qt::black);
        painter.setFont(m_box);
        for (int r = 1; r <= HeadingRows; ++r) {
            const double x0 = rs.WindowFirstColumn[r];
            const double y0 = rs.WindowFirstRow[r];
            const QString& code = row[columnOfKind(r)];
            for (int k = 1; k <= RowLength && k <= code.size(); ++k)
                painter.drawText(QPointF(240 * (x0 + k) - 450, 240 * (y0 + 1) - 75 + 180),
                                 code.mid(k - 1, 1));
        }
        painter.drawImage(QRectF(240 * 38 - 590, 240 * 2 + 300, 1380, 1200), m_cover);
        // Decoded anew on each sheet on purpose, so that the baseline bears the cost of the photos
        // too.
        painter.drawImage(QRectF(8400, 13000, 1700, 2268),
                          QImage(QStringLiteral("%1/%2.jpg").arg(m_photos).arg(100000 + sheet)));
    }

private:
    QString m_photos;
    const std::vector<std::vector<QString>>& m_rows;
    QFont m_field;
    QFont m_box;
    QFont m_barcode;
    QImage m_cover;
};

double timeRun(const QString& path, const std::function<void(int, QPainter&)>& paintSheet,
               std::vector<long>* memory) {
    Pdf pdf(path);
    QPainter painter(&pdf.printer);
    const QTransform toDevice = QTransform::fromScale(PagePainter::scaleFor(pdf.printer.resolution()),
                                                      PagePainter::scaleFor(pdf.printer.resolution()));
    QElapsedTimer timer;
    timer.start();
    for (int sheet = 0; sheet < Sheets; ++sheet) {
        // The painter has already begun the first page; a call for sheet 0 would leave an empty
        // page in front.
        if (sheet > 0)
            pdf.printer.newPage();
        // Set, not multiplied, for each sheet, so a transform left by the sheet before cannot add
        // up.
        painter.setWorldTransform(toDevice);
        paintSheet(sheet, painter);
        if (memory && (sheet + 1) % 250 == 0)
            memory->push_back(residentKb());
    }
    // Ending the painter finishes the PDF, so this comes before the clock is read.
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

// `sheet` counts from 0. Formatting and painting are both timed, and the fastest of 30 passes
// counts. The image is never cleared, since only the time is used.
double sheetAloneMs(CevapKagit2& report, int sheet) {
    QImage image(794, 1123, QImage::Format_RGB32); // A4 at 96 dpi, as the viewer shows it
    double best = 1e300;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        const FormattedPage page = report.format(sheet);
        QPainter painter(&image);
        painter.scale(PagePainter::scaleFor(96), PagePainter::scaleFor(96));
        PagePainter::paint(page, &painter);
        painter.end();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!BarcodeFont::install())
        std::fprintf(stderr, "barcode font missing: run scripts/install-deps.sh\n");
    QTemporaryDir dir;
    // The cover and the photo folder below are written under relative names, so this has to come
    // first.
    QDir::setCurrent(dir.path());
    QFile::copy(QStringLiteral(BRELUNDA_RESOURCES_DIR "/bualani.bmp"), QStringLiteral("bualani.bmp"));
    QDir().mkdir(QStringLiteral("foto"));
    for (int sheet = 0; sheet < Sheets; ++sheet) {
        QImage photo(240, 320, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(sheet % 360, 120, 200));
        photo.save(QStringLiteral("foto/%1.jpg").arg(100000 + sheet), "JPEG");
    }
    const QString photoFolder = dir.filePath(QStringLiteral("foto"));
    setUpRun(photoFolder);

    std::vector<std::vector<QString>> rows;
    for (int sheet = 0; sheet < Sheets; ++sheet)
        rows.push_back(student(sheet));
    CevapKagit2 report;
    placeOnce(report);
    report.bind(records(rows));
    Baseline baseline(photoFolder, rows);

    double engineMs = 1e300;
    double baselineMs = 1e300;
    std::vector<long> memory;
    // The two take turns, and each keeps its fastest round. Memory is sampled for the engine only
    // and cleared each round, so the printed figures are those of the last one.
    for (int round = 0; round < Rounds; ++round) {
        baselineMs =
            std::min(baselineMs, timeRun(
                                     dir.filePath(QStringLiteral("baseline.pdf")),
                                     [&](int sheet, QPainter& p) { baseline.paint(sheet, p); }, nullptr));
        memory.clear();
        engineMs = std::min(engineMs,
                            timeRun(
                                dir.filePath(QStringLiteral("engine.pdf")),
                                [&](int sheet, QPainter& p) { PagePainter::paint(report.format(sheet), &p); },
                                &memory));
    }
    const FormattedPage sample = report.format(0);
    int circles = 0;
    for (const PageItem& item : sample.items)
        circles += item.kind == PageItem::Kind::Circle;

    std::printf("sheets: %d, items on a sheet: %zu (%d bubbles)\n", Sheets, sample.items.size(), circles);
    std::printf("engine (format + paint to PDF):  %8.1f ms  %6.2f ms/sheet\n", engineMs, engineMs / Sheets);
    std::printf("baseline (plain QPainter calls): %8.1f ms  %6.2f ms/sheet\n", baselineMs,
                baselineMs / Sheets);
    std::printf("ratio engine / baseline: %.2f (target <= 1.5)\n", engineMs / baselineMs);
    // Index Sheets - 1 is the last sheet; a time close to that of sheet 1 means that the position
    // in the records costs nothing extra.
    std::printf("sheet 1 alone: %.2f ms, sheet %d alone: %.2f ms (format + paint at 96 dpi, best of 30)\n",
                sheetAloneMs(report, 0), Sheets, sheetAloneMs(report, Sheets - 1));
    std::printf("resident memory after 250/500/750/1000 sheets (KB):");
    for (long kb : memory)
        std::printf(" %ld", kb);
    std::printf("\n");
    return 0;
}
