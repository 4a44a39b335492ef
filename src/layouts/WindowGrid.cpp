/*
 * Computes the window grid: which cells are visible, what colour each has and where each window
 * can be hit. setConstants must run before the first drawing. DrawWindowPreview then fills both
 * the returned drawing and WindowHitRect, which later hitTest calls read.
 */
#include "WindowGrid.h"

#include <algorithm>
#include <cmath>

namespace brelunda {
namespace {

// Grid numbers n whose cell, starting at pitch * (n - 1) + origin and reaching `reach`, can show
// on [0, extent]: [first, first + count).
std::pair<int, int> visibleRange(int origin, int pitch, int reach, int extent) {
    if (pitch <= 0)
        return {0, 0};
    // With origin 120, pitch 105, reach 90 and extent 1000, first is ceil(-2) + 1 = -1, whose cell
    // spans -90 to 0, and last is floor(8.38) + 1 = 9, starting at 960.
    const int first = int(std::ceil(double(-reach - origin) / pitch)) + 1;
    const int last = int(std::floor(double(extent - origin) / pitch)) + 1;
    return {first, std::max(0, last - first + 1)};
}

} // namespace

void WindowGrid::setConstants() {
    GridOriginX = 120;
    GridOriginY = 180;
    CellSide = 75;
    CellReach = 90;
    GridPitch = 105;
}

GridDrawing WindowGrid::DrawWindowPreview(const RunState& state, int windowCount, int timingRowCount) {
    GridDrawing d;
    d.m_originX = GridOriginX;
    d.m_originY = GridOriginY;
    d.m_pitch = GridPitch;
    d.m_side = CellSide;
    d.m_reach = CellReach;
    std::tie(d.m_firstRow, d.m_rows) = visibleRange(GridOriginY, GridPitch, CellReach, m_height);
    std::tie(d.m_firstColumn, d.m_columns) = visibleRange(GridOriginX, GridPitch, CellReach, m_width);
    d.m_cells.assign(size_t(d.m_rows) * size_t(d.m_columns), -1);

    WindowHitRect.fill(HitRect());
    const int count = std::clamp(windowCount, 0, MaxWindows);
    for (int k = 1; k <= count; ++k) {
        const int r1 = state.WindowFirstRow[k];
        const int r2 = state.WindowLastRow[k];
        const int c1 = state.WindowFirstColumn[k];
        const int c2 = state.WindowLastColumn[k];
        if (r1 > r2 || c1 > c2)
            continue;
        // The rectangle is set from the unclipped range and includes the gaps between cells: rows
        // 1 to 2 give 180 to 375.
        HitRect& rect = WindowHitRect[k];
        rect.Left = GridPitch * (c1 - 1) + GridOriginX;
        rect.Right = GridPitch * (c2 - 1) + GridOriginX + CellReach;
        rect.Top = GridPitch * (r1 - 1) + GridOriginY;
        rect.Bottom = GridPitch * (r2 - 1) + GridOriginY + CellReach;

        // Clip to the visible cells and shift to array indexes, so huge ranges cost no more than
        // the picture holds.
        const int rowFrom = std::max(r1, d.m_firstRow) - d.m_firstRow;
        const int rowTo = std::min(r2, d.m_firstRow + d.m_rows - 1) - d.m_firstRow;
        const int colFrom = std::max(c1, d.m_firstColumn) - d.m_firstColumn;
        const int colTo = std::min(c2, d.m_firstColumn + d.m_columns - 1) - d.m_firstColumn;
        if (rowFrom > rowTo || colFrom > colTo)
            continue;
        for (int r = rowFrom; r <= rowTo; ++r)
            std::fill_n(d.m_cells.begin() + ptrdiff_t(r) * d.m_columns + colFrom, colTo - colFrom + 1,
                        qint8(k % 10));
    }

    if (GridPitch > 0 && timingRowCount > 0) {
        // Counts marks starting within the height: for 1000 it is 820 / 105 + 1 = 8, the eighth
        // starting at 915.
        const int visibleMarks = (m_height - GridOriginY) / GridPitch + 1;
        d.m_timingMarks = std::clamp(timingRowCount, 0, std::max(0, visibleMarks));
    }
    return d;
}

int WindowGrid::hitTest(int x, int y, int windowCount) const {
    const int count = std::clamp(windowCount, 0, MaxWindows);
    for (int k = 1; k <= count; ++k)
        if (WindowHitRect[k].contains(x, y))
            return k;
    return 0;
}

} // namespace brelunda
