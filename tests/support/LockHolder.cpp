/*
 * Runs the lock in a child process, since the helper reports "locked" on its output and keeps the
 * lock until its input closes.
 */
#include "LockHolder.h"

namespace brelunda {
namespace {

constexpr int StartTimeoutMs = 10000;

} // namespace

LockHolder::LockHolder(const QString& path, Kind kind) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(HOLD_LOCK_PROGRAM),
                    {path, kind == Kind::Write ? QStringLiteral("immediate") : QStringLiteral("exclusive")});
    // Output may arrive in pieces, so the wait repeats until a whole line can be read.
    while (m_process.waitForReadyRead(StartTimeoutMs)) {
        if (m_process.canReadLine()) {
            m_held = m_process.readLine().trimmed() == "locked";
            break;
        }
    }
    if (!m_held)
        m_error = QString::fromUtf8(m_process.readAllStandardError()) + m_process.errorString();
}

LockHolder::~LockHolder() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(StartTimeoutMs))
        m_process.kill();
    m_process.waitForFinished();
}

} // namespace brelunda
