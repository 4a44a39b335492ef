#pragma once

#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QRect>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

// poppler-utils, to read back what the engine printed to PDF.
namespace pdftools {

inline bool available() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page `page` (1-based) of `pdf` rasterised at `dpi`, in grey.
inline QImage rasterise(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-gray"), QStringLiteral("-singlefile"),
         QStringLiteral("-png"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

inline QString info(const QString& pdf, const QString& key) {
    for (const QString& line : run(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

inline int pageCount(const QString& pdf) {
    const QString pages = info(pdf, QStringLiteral("Pages"));
    return pages.isEmpty() ? -1 : pages.toInt();
}

// The text of each page, in order.
inline QStringList pageTexts(const QString& pdf) {
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

// One word of a page as pdftotext -bbox reads it: its box in points from the paper's top-left
// corner (left end of the first glyph's advance, top of the font's ascent).
struct TextBox {
    QString word;
    QRectF points;
};

inline std::vector<TextBox> textBoxes(const QString& pdf, int page) {
    const QString xhtml = run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                               QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    std::vector<TextBox> boxes;
    QXmlStreamReader xml(xhtml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"word")
            continue;
        const auto at = [&](const char* name) {
            return xml.attributes().value(QLatin1String(name)).toDouble();
        };
        const QRectF box(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
        boxes.push_back({xml.readElementText(), box});
    }
    return boxes;
}

// The first word on the page that starts with `start`.
inline std::optional<TextBox> findWord(const std::vector<TextBox>& boxes, const QString& start) {
    for (const TextBox& box : boxes)
        if (box.word.startsWith(start))
            return box;
    return std::nullopt;
}

// The dark pixels (grey below `threshold`) inside `area` of a grey raster: their centre and their
// bounds, in pixels from the image's corner; nullopt when the area holds none.
struct DarkPixels {
    QPointF centre;
    QRectF bounds;
};

inline std::optional<DarkPixels> darkPixels(const QImage& image, const QRect& area, int threshold = 128) {
    double sumX = 0;
    double sumY = 0;
    int n = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold) {
                sumX += x + 0.5;
                sumY += y + 0.5;
                ++n;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    if (n == 0)
        return std::nullopt;
    return DarkPixels{QPointF(sumX / n, sumY / n), QRectF(QPointF(left, top), QPointF(right, bottom))};
}

} // namespace pdftools
