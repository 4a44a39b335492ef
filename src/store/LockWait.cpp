/*
 * Decides, each time SQLite finds a file locked, between a short sleep with another try and giving
 * up, using a deadline that connections to the same file share.
 */
#include "LockWait.h"

#include <QFileInfo>
#include <map>
#include <mutex>
#include <thread>

namespace brelunda {
namespace {

constexpr std::chrono::milliseconds PollInterval{5};

std::mutex& filesLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

LockWait::LockWait(const QString& path) {
    static std::map<QString, std::weak_ptr<FileState>> files;
    const QFileInfo info(path);
    // The canonical path is empty for a file that does not exist, so the absolute path serves as
    // the key then.
    const QString key =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const std::lock_guard<std::mutex> guard(filesLock());
    std::erase_if(files, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<FileState>& shared = files[key];
    m_file = shared.lock();
    if (!m_file) {
        m_file = std::make_shared<FileState>();
        shared = m_file;
    }
}

int LockWait::onBusy(void* self, int attempts) {
    return static_cast<LockWait*>(self)->retry(attempts) ? 1 : 0;
}

bool LockWait::retry(int attempts) {
    const Clock::time_point now = Clock::now();
    {
        const std::lock_guard<std::mutex> guard(filesLock());
        if (attempts == 0)
            m_started = now;
        // Refused from 0 ms on, a wait ends at 100 ms and sets quietUntil to 1100; a new statement
        // refused at 600 fails at once and moves it to 1600.
        if ((attempts == 0 && now < m_file->quietUntil) || now - m_started >= MaxWait) {
            m_file->quietUntil = now + HoldOff;
            return false;
        }
    }
    std::this_thread::sleep_for(PollInterval);
    return true;
}

} // namespace brelunda
