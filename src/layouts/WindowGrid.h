#pragma once

#include "GridDrawing.h"
#include "RunState.h"

#include <array>

namespace brelunda {

// A window's hit rectangle, twips; edges belong to it. The reset value holds no point.
struct HitRect {
    int Left = 9999;
    int Right = 0;
    int Top = 9999;
    int Bottom = 0;
    bool contains(int x, int y) const { return Left <= x && x <= Right && Top <= y && y <= Bottom; }
};

// The model of the Step 1 window-grid preview: grid constants, the hit rectangles of windows
// 1..500 and the drawing of the window tables. Twips in the preview picture's coordinates; the
// picture's extent bounds what is drawn. Never throws.
class WindowGrid {
public:
    WindowGrid(int pictureWidth, int pictureHeight) : m_width(pictureWidth), m_height(pictureHeight) {}

    qint16 GridOriginX = 0;
    qint16 GridOriginY = 0;
    qint16 CellSide = 0;
    qint16 CellReach = 0;
    qint16 GridPitch = 0;
    std::array<HitRect, MaxWindows + 1> WindowHitRect;

    // The values the Step 1 window sets when it loads.
    void setConstants();

    // Rebuilds WindowHitRect from windows 1..windowCount of the tables and returns their drawing
    // with `timingRowCount` timing marks. A window whose first row or column exceeds its last
    // draws nothing and keeps the reset rectangle.
    GridDrawing DrawWindowPreview(const RunState& state, int windowCount, int timingRowCount);

    // The first window 1..windowCount whose rectangle holds the point; 0 for none.
    int hitTest(int x, int y, int windowCount) const;

private:
    int m_width;
    int m_height;
};

} // namespace brelunda
