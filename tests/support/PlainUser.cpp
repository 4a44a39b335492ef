/*
 * Lets a test started by the super-user repeat itself under a user that file modes do bind. It
 * copies the running executable into a temporary folder handed to that user, starts the copy
 * through setpriv for just the current test, and judges the run by its exit and its output. The
 * folder is removed when the call returns, so the child has to be over by then.
 */
#include "PlainUser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

namespace brelunda::plainuser {
namespace {

constexpr uid_t Nobody = 65534;
constexpr int RunTimeoutMs = 300000;

bool giveToNobody(const QString& path) {
    return ::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

} // namespace

bool boundByFileModes() {
    return ::geteuid() != 0;
}

bool rerunCurrentTest(QString* output) {
    QTemporaryDir folder;
    const QString copy = folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // QTemporaryDir makes its folder for the owner alone, so without the change of owner the child
    // could not reach the copy.
    if (!folder.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), copy) ||
        !giveToNobody(folder.path()) || !giveToNobody(copy)) {
        *output = QStringLiteral("cannot prepare a folder for the user nobody in %1").arg(folder.path());
        return false;
    }
    // QtTest picks a single data row by function:row, so row "empty" of a function opens is passed
    // as "opens:empty".
    QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* row = QTest::currentDataTag())
        test += u':' + QString::fromUtf8(row);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(folder.path());
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("setpriv"),
              {QStringLiteral("--reuid=%1").arg(Nobody), QStringLiteral("--regid=%1").arg(Nobody),
               QStringLiteral("--clear-groups"), QStringLiteral("--"), copy, test});
    if (!run.waitForStarted()) {
        *output = QStringLiteral("setpriv did not start: %1").arg(run.errorString());
        return false;
    }
    const bool finished = run.waitForFinished(RunTimeoutMs);
    *output = QString::fromUtf8(run.readAll());
    if (!finished) {
        run.kill();
        run.waitForFinished();
        *output += QStringLiteral("\n(the run as nobody did not finish)");
        return false;
    }
    // QtTest exits with 0 even when a test was skipped, so the output is searched as well.
    return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
           !output->contains(QStringLiteral("SKIP   :"));
}

} // namespace brelunda::plainuser
