// Draws the Step 1 help picture: the top left corner of an answer sheet with its timing marks,
// showing that a text field's left edge is measured from the sheet's left edge and its top edge
// from the sheet's top edge, with a sample name printed at the measured point.
// Usage: make_yardim <output.png>   (350 x 500 pixels, 24-bit)

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

void arrowHead(QPainter& p, QPointF tip, QPointF direction) {
    const QPointF side(-direction.y(), direction.x());
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - direction * 9 + side * 4);
    head.lineTo(tip - direction * 9 - side * 4);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

void dimension(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    const QPointF unit = d / length;
    arrowHead(p, to, unit);
    arrowHead(p, from, -unit);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;

    QImage image(350, 500, QImage::Format_RGB888);
    image.fill(QColor(200, 200, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The sheet runs off the picture to the right and downwards: only its corner shows.
    const QRectF sheet(30, 30, 330, 480);
    p.fillRect(sheet, QColor(255, 253, 240));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(sheet.topLeft(), sheet.topRight());
    p.drawLine(sheet.topLeft(), sheet.bottomLeft());

    // Timing marks down the left edge.
    for (int i = 0; i < 26; ++i)
        p.fillRect(QRectF(sheet.left() + 6, sheet.top() + 40 + 17 * i, 14, 6), Qt::black);

    // A few bubble rows of a coding area, in the sheet's print colour.
    p.setPen(QPen(QColor(220, 60, 90), 1));
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 11; ++col)
            p.drawEllipse(QRectF(sheet.left() + 90 + 17 * col, sheet.top() + 210 + 17 * row, 11, 11));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(10);
    p.setFont(small);
    p.drawText(QRectF(sheet.left() + 90, sheet.top() + 192, 200, 14), Qt::AlignLeft,
               QStringLiteral("T.C. KİMLİK NO"));

    // The measured point and the sample name printed there.
    const QPointF point(sheet.left() + 150, sheet.top() + 120);
    p.setPen(QPen(QColor(0, 70, 160), 1.2, Qt::DashLine));
    p.drawLine(QPointF(point.x(), sheet.top()), point);
    p.drawLine(QPointF(sheet.left(), point.y()), point);
    p.setPen(QPen(QColor(0, 70, 160), 1.5));
    dimension(p, QPointF(sheet.left(), point.y() - 30), QPointF(point.x(), point.y() - 30));
    dimension(p, QPointF(point.x() + 40, sheet.top()), QPointF(point.x() + 40, point.y()));

    QFont label(QStringLiteral("Liberation Sans"));
    label.setPixelSize(13);
    label.setBold(true);
    p.setFont(label);
    p.drawText(QRectF(sheet.left() + 4, point.y() - 52, 150, 18), Qt::AlignCenter,
               QStringLiteral("Sol kenar (cm)"));
    p.drawText(QRectF(point.x() + 46, sheet.top() + 40, 130, 18), Qt::AlignLeft,
               QStringLiteral("Üst kenar (cm)"));

    p.setBrush(QColor(0, 70, 160));
    p.drawEllipse(point, 3, 3);
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(16);
    p.setFont(name);
    p.setPen(Qt::black);
    p.drawText(QPointF(point.x() + 2, point.y() + 20), QStringLiteral("AYŞE YILMAZ"));
    p.end();

    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
