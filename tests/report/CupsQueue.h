#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// The CUPS PDF queue that scripts/start-printer.sh sets up, the folder its jobs land in, and
// readers for the PDF files it writes (pdfinfo and pdftoppm of poppler-utils).
namespace cupsqueue {

inline QString name() {
    return qEnvironmentVariable("BRELUNDA_PDF_QUEUE", QStringLiteral("Brelunda_PDF"));
}

inline QString outputDir() {
    return qEnvironmentVariable("BRELUNDA_PDF_DIR", QStringLiteral("/var/spool/brelunda-pdf"));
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

inline int pageCount(const QString& pdf) {
    int code = 0;
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &code);
    if (code != 0)
        return -1;
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Page `page` (1-based) as a greyscale picture at `dpi`; a null image when it cannot be read.
inline QImage renderPage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// Waits until the queue has written the job whose title holds `title` (letters and digits only,
// since the backend rewrites other characters) and the file reads as a whole PDF; "" on timeout.
inline QString waitForJob(const QString& title, int timeoutMs = 120000) {
    const QDateTime end = QDateTime::currentDateTime().addMSecs(timeoutMs);
    while (QDateTime::currentDateTime() < end) {
        const QFileInfoList files = QDir(outputDir()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        for (const QFileInfo& f : files) {
            if (!f.fileName().contains(title))
                continue;
            const qint64 size = f.size();
            QThread::msleep(500);
            if (QFileInfo(f.filePath()).size() == size && pageCount(f.filePath()) > 0)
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
