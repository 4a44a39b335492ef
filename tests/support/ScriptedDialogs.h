#pragma once

#include "Dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace brelunda {

// Test double of the platform dialogs: answers file and folder questions from queues (an empty
// queue answers like a cancel), or through `fileAnswer` when a test sets it, and keeps every file
// question and message it was given.
class ScriptedDialogs : public DialogService {
public:
    struct FileQuestion {
        QString title;
        QString startPath;
        QString filter;
        bool pathMustExist = false;
    };

    QStringList files;
    QStringList folders;
    std::function<QString(const FileQuestion&)> fileAnswer;
    QList<FileQuestion> questions;
    QStringList messages;

    QString openFile(QWidget*, const QString& title, const QString& startPath, const QString& filter,
                     bool pathMustExist) override {
        questions.append({title, startPath, filter, pathMustExist});
        if (fileAnswer)
            return fileAnswer(questions.constLast());
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString browseFolder(QWidget*, const QString&) override {
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    void message(QWidget*, const QString& text) override { messages << text; }
};

} // namespace brelunda
