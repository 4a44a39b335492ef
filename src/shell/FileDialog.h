#pragma once

#include <QString>

class QWidget;

namespace brelunda {

// The open-file dialog object a window owns (clsDialog). It remembers the last chosen file and
// starts the next question there when no start folder is given.
class clsDialog {
public:
    // `Filter` holds description and pattern pairs, each followed by a NUL
    // ("FMT Dosyaları (*.fmt)\0*.fmt\0"). Flags 2048: the path must exist.
    // Returns the chosen full path, or "" when the operator cancels or chooses a path longer than
    // 254 characters.
    QString ShowOpen(QWidget* Form_hWnd, const QString& Title, const QString& InitDir, const QString& Filter,
                     quint32 Flags);

    QString RememberedFileName;
};

// Shows the folder browser; returns the chosen folder or "" on cancel.
QString BrowseForFolder(const QString& title);

} // namespace brelunda
