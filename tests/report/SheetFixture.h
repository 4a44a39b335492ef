#pragma once

#include "CevapKagit2.h"
#include "RunState.h"
#include "SheetLayout.h"
#include "TableLayouts.h"
#include "engine/VectorSource.h"

#include <QString>
#include <map>
#include <vector>

// Builds answer-sheet cases: AnaKod records by field kind, layout windows and coding rows in the
// run state, and the report formatting them.
namespace sheetfixture {

// The AnaKod column of a field kind (the kind's name, found by name since five columns have none).
inline int columnOfKind(int kind) {
    const QString name = brelunda::FieldKindList().at(kind - 1);
    const auto layout = brelunda::anaKodLayout();
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// A record as the import writes it: a blank in every column, then the given values by kind.
inline std::vector<QString> record(const std::map<int, QString>& byKind) {
    std::vector<QString> row(brelunda::anaKodLayout().size(), QStringLiteral(" "));
    for (const auto& [kind, value] : byKind)
        row[columnOfKind(kind)] = value;
    return row;
}

inline void resetRunState() {
    brelunda::runState() = brelunda::RunState{};
    brelunda::RunState& rs = brelunda::runState();
    for (auto& type : rs.WindowType)
        type = QStringLiteral("0");
    for (auto& row : rs.FieldTable)
        for (auto& cell : row)
            cell = 0;
    rs.FmtHeaderFlag = QStringLiteral("D");
    rs.LeftOffsetTwips = 0;
    rs.TopOffsetTwips = 0;
}

inline void window(int w, const QString& type, int firstRow, int firstColumn, const QString& charset,
                   const QString& length) {
    brelunda::RunState& rs = brelunda::runState();
    rs.WindowType[w] = type;
    rs.WindowFirstRow[w] = firstRow;
    rs.WindowFirstColumn[w] = firstColumn;
    rs.WindowCharset[w] = charset;
    rs.WindowLength[w] = length;
}

// FieldTable row `row`: a coding field of `kind` in window `w`.
inline void codingRow(int row, int kind, const brelunda::Cell& w) {
    brelunda::RunState& rs = brelunda::runState();
    rs.FieldTable[row][0] = kind;
    rs.FieldTable[row][2] = w;
}

// The Code 128 B barcode text of `data`, built here as the check of what the font prints: start
// "Ì" (204), the data, the check character, stop "Î" (206); symbol value v is the character v + 32
// below 95 and v + 100 from 95 on.
inline QString code128B(const QString& data) {
    int sum = 104;
    for (int p = 0; p < data.size(); ++p)
        sum += (p + 1) * (data[p].unicode() - 32);
    const int check = sum % 103;
    return QChar(204) + data + QChar(check < 95 ? check + 32 : check + 100) + QChar(206);
}

inline std::shared_ptr<VectorSource> records(const std::vector<std::vector<QString>>& rows) {
    return std::make_shared<VectorSource>(rows);
}

} // namespace sheetfixture
