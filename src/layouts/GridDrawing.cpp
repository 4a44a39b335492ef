/*
 * Turns stored grid cells into coloured outlines on a painter, and keeps the sequence of drawings
 * that make up the picture. GridDrawing::paint walks its visible cells once, sorts their lines by
 * colour and then draws one batch per colour. GridPicture::paint replays its drawings from oldest
 * to newest.
 */
#include "GridDrawing.h"

#include <QLine>
#include <QPainter>

namespace brelunda {

const std::array<QColor, 10>& WindowPalette() {
    static const std::array<QColor, 10> palette{
        QColor(192, 192, 128), QColor(192, 0, 128), QColor(128, 128, 0), QColor(255, 0, 0),
        QColor(0, 255, 0),     QColor(0, 0, 255),   QColor(0, 192, 255), QColor(0, 0, 0),
        QColor(255, 0, 128),   QColor(0, 128, 0),
    };
    return palette;
}

int GridDrawing::cellColour(int row, int column) const {
    const int r = row - m_firstRow;
    const int c = column - m_firstColumn;
    if (r < 0 || r >= m_rows || c < 0 || c >= m_columns)
        return -1;
    return m_cells[size_t(r) * size_t(m_columns) + size_t(c)];
}

void GridDrawing::paint(QPainter* painter) const {
    const auto& palette = WindowPalette();
    // Grouping by colour first means at most ten pen changes, however many cells there are.
    std::array<std::vector<QLine>, 10> lines;
    for (int r = 0; r < m_rows; ++r) {
        // Grid numbers start at 1: with pitch 105 and origin 180, row 3 starts at 105 * 2 + 180 =
        // 390.
        const int y = m_pitch * (m_firstRow + r - 1) + m_originY;
        for (int c = 0; c < m_columns; ++c) {
            const int colour = m_cells[size_t(r) * size_t(m_columns) + size_t(c)];
            if (colour < 0)
                continue;
            const int x = m_pitch * (m_firstColumn + c - 1) + m_originX;
            auto& out = lines[size_t(colour)];
            out.emplace_back(x, y, x, y + m_reach);
            out.emplace_back(x + m_side, y, x + m_side, y + m_reach);
            out.emplace_back(x, y, x + m_reach, y);
            out.emplace_back(x, y + m_side, x + m_reach, y + m_side);
        }
    }
    painter->save();
    QPen pen;
    // A cosmetic pen ignores the painter's scale, which would otherwise shrink the lines.
    pen.setCosmetic(true);
    pen.setWidth(0);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        pen.setColor(palette[i]);
        painter->setPen(pen);
        painter->drawLines(lines[i].data(), int(lines[i].size()));
    }
    for (int i = 1; i <= m_timingMarks; ++i)
        painter->fillRect(QRect(0, m_pitch * (i - 1) + m_originY, m_reach, TimingMarkHeight), Qt::black);
    painter->restore();
}

void GridPicture::add(GridDrawing drawing) {
    // Only the newest drawing is compared; an equal one further down may be partly covered.
    if (!m_drawings.empty() && m_drawings.back() == drawing)
        return;
    m_drawings.push_back(std::move(drawing));
}

void GridPicture::paint(QPainter* painter) const {
    for (const GridDrawing& d : m_drawings)
        d.paint(painter);
}

} // namespace brelunda
