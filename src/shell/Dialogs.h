#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace brelunda {

// The platform's dialogs, behind one interface so tests can answer them. The real one uses
// QFileDialog and QMessageBox.
class DialogService {
public:
    virtual ~DialogService() = default;
    // Returns the chosen full path, or "" on cancel. `filter` is a Qt name filter
    // ("FMT Dosyaları (*.fmt)"); `startPath` a folder or a file whose folder to start in.
    virtual QString openFile(QWidget* owner, const QString& title, const QString& startPath,
                             const QString& filter, bool pathMustExist) = 0;
    // Returns the chosen folder, or "" on cancel.
    virtual QString browseFolder(QWidget* owner, const QString& title) = 0;
    // A plain message box with an OK button and the application's title.
    virtual void message(QWidget* owner, const QString& text) = 0;
};

DialogService& dialogs();
// Replaces the dialogs (tests); returns the previous service.
std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service);

// Title of message boxes: the application's title.
inline const QString ApplicationTitle = QStringLiteral("Brelunda");

} // namespace brelunda
