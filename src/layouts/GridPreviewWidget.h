#pragma once

#include "GridDrawing.h"

#include <QWidget>
#include <functional>

namespace brelunda {

// The Step 1 preview picture (Picture1): a white box that paints its GridPicture in twips and
// reports mouse moves and releases with the point in twips. Disabled, it takes no mouse input.
class GridPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit GridPreviewWidget(QWidget* parent);

    GridPicture& picture() { return m_picture; }

    // Button and shift state as Qt reports them; x and y in twips.
    std::function<void(int button, int shift, int x, int y)> onMouseMove;
    std::function<void(int button, int shift, int x, int y)> onMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GridPicture m_picture;
};

} // namespace brelunda
