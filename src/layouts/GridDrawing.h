#pragma once

#include <QColor>
#include <array>
#include <vector>

class QPainter;

namespace brelunda {

// The ten window colours: window k is drawn in colour k mod 10.
const std::array<QColor, 10>& WindowPalette();

// One drawing of the window grid, in twips of the preview picture. It keeps only the cells that
// can show on the picture, each in the colour of the last window drawn over it: cells of
// different grid positions never overlap, so this is exactly what drawing every window in turn
// shows, at a cost bounded by the picture's size.
class GridDrawing {
public:
    static constexpr int TimingMarkHeight = 40;

    // Cell lines are one device pixel wide; timing marks are filled black bars.
    void paint(QPainter* painter) const;
    bool operator==(const GridDrawing&) const = default;

    // Colour index of the cell at grid row i, column j, or -1 when nothing is drawn there
    // (also outside the picture).
    int cellColour(int row, int column) const;
    int timingMarks() const { return m_timingMarks; }

private:
    friend class WindowGrid;
    int m_originX = 0;
    int m_originY = 0;
    int m_pitch = 0;
    int m_side = 0;
    int m_reach = 0;
    int m_firstRow = 0;
    int m_firstColumn = 0;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<qint8> m_cells; // row-major, m_rows x m_columns
    int m_timingMarks = 0;
};

// What the preview picture shows: every drawing since it was last cleared, later ones over
// earlier ones, so covering and uncovering the picture repaints the same image.
class GridPicture {
public:
    void clear() { m_drawings.clear(); }
    // Drawing the same grid again over itself changes no pixel, so it is kept once.
    void add(GridDrawing drawing);
    void paint(QPainter* painter) const;
    bool isEmpty() const { return m_drawings.empty(); }

private:
    std::vector<GridDrawing> m_drawings;
};

} // namespace brelunda
