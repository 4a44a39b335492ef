#pragma once

#include <QColor>
#include <QString>
#include <vector>

namespace brelunda {

enum class ControlKind {
    Label,
    Button,
    TextBox,
    DropDownList, // choose an entry or none; no typing
    DropDownEdit, // editable text with a drop-down list
    CheckBox,
    OptionButton,
    Frame,
    PictureBox,
    VScrollBar,
};

// One row of a window's design table: the control's name (kept as objectName, "Combo1(3)" for a
// member of a control array), kind, caption, twip rectangle relative to its container, and tab
// order. `container` names the frame or picture box that holds it; empty means the window.
struct ControlSpec {
    QString name;
    ControlKind kind;
    QString caption;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int tabIndex = -1;
    QString container;
    bool visible = true;
    bool enabled = true;
    QColor backColor; // invalid: inherit the container's colour
};

// Name of member `index` of control array `array`: "Combo1(3)".
inline QString arrayName(const QString& array, int index) {
    return QStringLiteral("%1(%2)").arg(array).arg(index);
}

using DesignTable = std::vector<ControlSpec>;

} // namespace brelunda
