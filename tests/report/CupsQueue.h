#pragma once

#include "engine/PdfTools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

// The CUPS PDF queue that scripts/start-printer.sh sets up and the folder its jobs land in.
namespace cupsqueue {

inline QString name() {
    return qEnvironmentVariable("BRELUNDA_PDF_QUEUE", QStringLiteral("Brelunda_PDF"));
}

inline QString outputDir() {
    return qEnvironmentVariable("BRELUNDA_PDF_DIR", QStringLiteral("/var/spool/cups-pdf/brelunda"));
}

// In CI the queue must be there; only a developer's machine may lack it.
inline bool mustExist() {
    return qEnvironmentVariable("CI") == QStringLiteral("true");
}

inline QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF the backend has finished writing: it ends in its end-of-file marker and stays unchanged
// for a moment (a file still being written may read as a shorter whole).
inline bool finished(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    const qint64 size = file.size();
    file.seek(size - 16);
    if (!file.read(16).contains("%%EOF"))
        return false;
    file.close();
    QThread::msleep(300);
    return QFileInfo(path).size() == size && pdftools::pageCount(path) > 0;
}

// The PDF files the queue has written so far.
inline QStringList jobFiles() {
    return QDir(outputDir()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// Waits until the queue has written a job, not among `earlier`, whose file name holds `title`
// (the backend keeps letters and digits of the title) and the file reads as a whole PDF; "" on
// timeout.
inline QString waitForJob(const QString& title, const QStringList& earlier = {}, int timeoutMs = 120000) {
    const QDateTime end = QDateTime::currentDateTime().addMSecs(timeoutMs);
    while (QDateTime::currentDateTime() < end) {
        const QFileInfoList files = QDir(outputDir()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        for (const QFileInfo& f : files) {
            if (!f.fileName().contains(title) || earlier.contains(f.fileName()))
                continue;
            if (finished(f.filePath()))
                return f.filePath();
        }
        QThread::msleep(200);
    }
    return QString();
}

// A title no earlier job has used.
inline QString uniqueTitle(const QString& stem) {
    return stem + QString::number(QCoreApplication::applicationPid()) +
           QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace cupsqueue
