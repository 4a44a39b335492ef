/*
 * Shows a GridPicture on a white background and passes mouse positions to two optional callbacks.
 * Painting and mouse input use the same twips scale, so a reported point can be compared directly
 * with drawn coordinates.
 */
#include "GridPreviewWidget.h"

#include "Twips.h"

#include <QMouseEvent>
#include <QPainter>

namespace brelunda {
namespace {

int twipsOf(double pixels) {
    return int(Twips::fromPixels(pixels));
}

} // namespace

GridPreviewWidget::GridPreviewWidget(QWidget* parent) : QWidget(parent) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // report nothing.
    setMouseTracking(true);
}

void GridPreviewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Window geometry runs at 15 twips per pixel, so the picture's twips map onto it the same way.
    painter.scale(1.0 / Twips::PerPixel, 1.0 / Twips::PerPixel);
    m_picture.paint(&painter);
}

void GridPreviewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove)
        onMouseMove(int(event->buttons()), int(event->modifiers()), twipsOf(event->position().x()),
                    twipsOf(event->position().y()));
}

void GridPreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (onMouseUp)
        onMouseUp(int(event->button()), int(event->modifiers()), twipsOf(event->position().x()),
                  twipsOf(event->position().y()));
}

} // namespace brelunda
