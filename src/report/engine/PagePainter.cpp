/*
 * Draws a page snapshot in twips between save() and restore(), so the caller's transform, pen,
 * brush and font survive and one painter can take many sheets.
 */
#include "PagePainter.h"

#include <QPainter>

namespace brelunda {

void PagePainter::paint(const FormattedPage& page, QPainter* painter) {
    painter->save();
    painter->translate(page.origin);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setBrush(Qt::black);
    const QPen textPen(Qt::black);
    bool penOn = true;
    painter->setPen(textPen);
    // Shapes are filled without an outline, because a pen would widen them beyond their bounds.
    // Remembering the state in penOn changes the pen only where text and shapes alternate.
    const auto pen = [&](bool on) {
        if (on != penOn) {
            painter->setPen(on ? textPen : QPen(Qt::NoPen));
            penOn = on;
        }
    };
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            if (item.text.isEmpty())
                break;
            pen(true);
            painter->setFont(item.font);
            painter->drawText(item.origin, item.text);
            break;
        case PageItem::Kind::Circle:
            pen(false);
            painter->drawEllipse(item.shape);
            break;
        case PageItem::Kind::Square:
            pen(false);
            painter->drawRect(item.shape);
            break;
        case PageItem::Kind::Picture:
            // A picture without pixels or with an empty frame is passed over, and the rest of the
            // page is still drawn.
            if (!item.image.isNull() && !item.frame.isEmpty())
                painter->drawImage(QRectF(item.frame), item.image);
            break;
        }
    }
    painter->restore();
}

} // namespace brelunda
