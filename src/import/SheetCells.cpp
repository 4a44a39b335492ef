/*
 * Keeps a sheet's cells in one sorted vector with a table of row starts, so a lookup jumps to its
 * row and searches there by column. Texts share one buffer, and a cell refers to its text by
 * index. Lookups and counts are valid once index() has run after the last add().
 */
#include "SheetCells.h"

#include <algorithm>

namespace brelunda {

namespace {

// Row in the high half, column in the low, so keys sort by row, then column: row 2, column 3 gives
// 131075.
quint32 key(const SheetCell& c) {
    return quint32(c.row) << 16 | c.column;
}

} // namespace

char16_t* SheetCells::newText(qsizetype length) {
    m_starts.push_back(quint32(m_chars.size()));
    m_chars.resize(m_chars.size() + size_t(length));
    return m_chars.data() + m_starts.back();
}

QStringView SheetCells::text(quint32 index) const {
    const quint32 end = index + 1 < m_starts.size() ? m_starts[index + 1] : quint32(m_chars.size());
    return QStringView(m_chars.data() + m_starts[index], qsizetype(end - m_starts[index]));
}

void SheetCells::add(const SheetCell& cell) {
    // An equal key counts as out of order too, so that index() drops the duplicate.
    if (!m_cells.empty() && key(cell) <= key(m_cells.back()))
        m_inOrder = false;
    m_cells.push_back(cell);
}

void SheetCells::index() {
    if (!m_inOrder) {
        // Stable, so that of the cells at one position the file's last comes last and stays.
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const SheetCell& a, const SheetCell& b) { return key(a) < key(b); });
        auto kept = m_cells.begin();
        for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
            if (it + 1 != m_cells.end() && key(*(it + 1)) == key(*it))
                continue;
            *kept++ = *it;
        }
        m_cells.erase(kept, m_cells.end());
        m_inOrder = true;
    }
    m_rowStart.assign(m_cells.empty() ? 1 : size_t(m_cells.back().row) + 2, 0);
    m_columns = 0;
    for (const SheetCell& c : m_cells) {
        // Counts go one slot up, and the sums below turn them into starts: cells in rows 0, 0 and
        // 2 give 0 2 0 1, then 0 2 2 3, where row 1 is empty.
        ++m_rowStart[size_t(c.row) + 1];
        m_columns = qMax(m_columns, int(c.column) + 1);
    }
    for (size_t r = 1; r < m_rowStart.size(); ++r)
        m_rowStart[r] += m_rowStart[r - 1];
}

// The row must be from 0 to rowCount() - 1: its bounds are read unchecked.
const SheetCell* SheetCells::find(int row, int column) const {
    const auto begin = m_cells.begin() + m_rowStart[size_t(row)];
    const auto end = m_cells.begin() + m_rowStart[size_t(row) + 1];
    const auto it =
        std::lower_bound(begin, end, column, [](const SheetCell& c, int col) { return int(c.column) < col; });
    return it != end && it->column == column ? &*it : nullptr;
}

} // namespace brelunda
