#pragma once

#include "Cell.h"
#include "Int16Item.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>

namespace brelunda {

// The 40 student fields; a FieldKind is the 1-based position in this list.
const QStringList& FieldKindList();
// 1-based FieldKind of a name (exact match), 0 when the name is not in the list.
int fieldKindOf(const QString& name);

inline constexpr int MaxWindows = 500;
inline constexpr int MaxTextFields = 20;   // text rows of a form type
inline constexpr int MaxCodingFields = 18; // coding rows of a form type
inline constexpr int DefaultFontSize = 10; // a font size of 0 or none means 10 points
inline constexpr int FieldTableRows = 41;  // rows 0..40, row 0 unused
inline constexpr int FieldTableColumns = 5;
// Where the answer sheet's details section begins on the paper, in twips from its top-left
// corner: the text positions in FieldTable are measured from it and the report places the
// section there, so a text field typed at x cm, y cm prints x cm, y cm from the paper's edges.
inline constexpr QPoint SheetDetailsOrigin{567, 710};

// The program-wide run state: the only data the windows hand to each other besides the database.
// Items carry the names the windows know them by. Everything starts empty and lives for the
// whole run; nothing is saved.
struct RunState {
    QString CurrentFormTypeCode;
    std::array<std::array<Cell, FieldTableColumns>, FieldTableRows> FieldTable;
    Int16Item TextFieldCount;
    std::array<Cell, FieldTableRows> CodingHeadingFlag;

    // Windows of the layout-definition file, indexed by window number 1..500 (0 unused).
    std::array<QString, MaxWindows + 1> WindowType;
    std::array<Int16Item, MaxWindows + 1> WindowFirstRow;
    std::array<Int16Item, MaxWindows + 1> WindowLastRow;
    std::array<Int16Item, MaxWindows + 1> WindowFirstColumn;
    std::array<Int16Item, MaxWindows + 1> WindowLastColumn;
    std::array<QString, MaxWindows + 1> WindowCharset;
    std::array<QString, MaxWindows + 1> WindowLength;
    QString FmtHeaderFlag;

    Cell StoredTopOffset;
    Cell StoredLeftOffset;
    Cell TopOffsetTwips;
    Cell LeftOffsetTwips;
    QString GroupField;
    QString GroupValue;
    Int16Item PictureFieldKind;
    Int16Item PictureLeft;
    Int16Item PictureTop;
    Int16Item PictureWidth;
    Int16Item PictureHeight;
    QString PictureFolder;

    // PrintSettings
    QString PrinterDriverName;
    Cell PrinterDeviceName;
    Cell PrinterPort;
    Cell PrinterOrientation;
    Int16Item PrintCancelled;
    Int16Item PrintFirstPage;
    Int16Item PrintLastPage;
    Int16Item PrintCopies;
};

// The single instance.
RunState& runState();

} // namespace brelunda
