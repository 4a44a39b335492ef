#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace brelunda {

// One thing to draw on a page, taken from a shown report object while its record was formatted.
// All geometry is in twips from the top-left corner of the section it came from.
struct PageItem {
    enum class Kind { Text, Circle, Square, Picture };
    Kind kind = Kind::Text;
    QString name; // the report object it came from
    QRect frame;  // the object's Left, Top, Width, Height
    // Text: the characters that fit the frame's width, drawn from `origin` (left end of the
    // baseline) in `font`, whose pixel size is in twips.
    QString text;
    QFont font;
    QPointF origin;
    QRectF shape; // Circle, Square: the filled shape's bounds
    QImage image; // Picture: stretched to the frame; a null image draws nothing
};

// A value snapshot of one formatted page: everything PagePainter needs, nothing that refers back
// to the report, so a page can be painted any number of times on any device.
struct FormattedPage {
    int pageIndex = -1;
    int recordIndex = -1;
    QSizeF paperSize;            // twips, portrait
    QPoint origin;               // twips: where the section's corner lies on the paper
    std::vector<PageItem> items; // in paint order (the section's collection order)

    // The item taken from the object of that name, or null when the object was hidden.
    const PageItem* find(const QString& name) const;
};

} // namespace brelunda
