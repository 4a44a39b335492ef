#pragma once

#include "WorkbookCell.h"

#include <QStringView>
#include <QtGlobal>
#include <vector>

namespace brelunda {

// One cell with a value: its position, its type and either its number or its text's index.
struct SheetCell {
    union {
        double number; // Integer, Double, and the serial number of Date, DateTime and Time
        quint32 text;  // Text: index into the sheet's texts
    };
    quint16 row;
    quint16 column;
    WorkbookCell::Type type;
};

// The cells of one worksheet that hold a value (empty cells and error values are not kept), and
// their texts end to end in one buffer. Cells may be added in any order; once index() has run,
// they are found by row and column, and a later cell at a position replaces an earlier one.
// Memory: 16 bytes a cell, 2 bytes a character and 4 bytes a text, 4 bytes a row up to the last.
class SheetCells {
public:
    // A new text of `length` characters, to be filled at once (the pointer lasts until the next
    // text); textCount() - 1 is its index.
    char16_t* newText(qsizetype length);
    quint32 textCount() const { return quint32(m_starts.size()); }
    QStringView text(quint32 index) const;

    void reserve(qsizetype cells) { m_cells.reserve(size_t(cells)); }
    void add(const SheetCell& cell);
    void index();

    int rowCount() const { return int(m_rowStart.size()) - 1; } // up to the last row with a cell
    int columnCount() const { return m_columns; }               // up to the last column with one
    const SheetCell* find(int row, int column) const;           // nullptr for an empty cell
    bool rowIsEmpty(int row) const { return m_rowStart[row] == m_rowStart[row + 1]; }
    const std::vector<SheetCell>& cells() const { return m_cells; } // by row, then column

private:
    std::vector<SheetCell> m_cells;
    bool m_inOrder = true;
    std::vector<quint32> m_rowStart{0}; // cells of row r: m_rowStart[r] .. m_rowStart[r + 1]
    int m_columns = 0;
    std::vector<char16_t> m_chars;
    std::vector<quint32> m_starts;
};

} // namespace brelunda
