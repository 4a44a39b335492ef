/*
 * Answers dialog requests through one replaceable service. Callers reach it by dialogs(), which
 * hands out whatever current() holds: the Qt version until setDialogService swaps in another.
 */
#include "Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace brelunda {
namespace {

class QtDialogs : public DialogService {
public:
    QString openFile(QWidget* owner, const QString& title, const QString& startPath, const QString& filter,
                     bool pathMustExist) override {
        QFileDialog dialog(owner, title, startPath, filter);
        dialog.setFileMode(pathMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A start path naming an existing file also preselects that file; a folder only sets where
        // browsing begins.
        if (QFileInfo(startPath).isFile())
            dialog.selectFile(startPath);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    QString browseFolder(QWidget* owner, const QString& title) override {
        return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
    }

    void message(QWidget* owner, const QString& text) override {
        QMessageBox::information(owner, ApplicationTitle, text, QMessageBox::Ok);
    }
};

std::unique_ptr<DialogService>& current() {
    // Created on first use and shared by both functions below.
    static std::unique_ptr<DialogService> service = std::make_unique<QtDialogs>();
    return service;
}

} // namespace

DialogService& dialogs() {
    return *current();
}

std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service) {
    // The old service is moved out before the slot is refilled, so the caller owns it and can put
    // it back later. The new one must not be null, as dialogs() dereferences it.
    std::unique_ptr<DialogService> previous = std::move(current());
    current() = std::move(service);
    return previous;
}

} // namespace brelunda
