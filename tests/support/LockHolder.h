#pragma once

#include <QProcess>
#include <QString>

namespace brelunda {

// Another program holding a lock on a database file: a child process that takes the lock when
// made and gives it up when destroyed.
class LockHolder {
public:
    enum class Kind {
        Write,     // BEGIN IMMEDIATE: others may read, no one else may write
        Exclusive, // BEGIN EXCLUSIVE: others may neither read nor write
    };
    LockHolder(const QString& path, Kind kind);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the lock is held; `error` says why not.
    bool isHeld() const { return m_held; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    bool m_held = false;
    QString m_error;
};

} // namespace brelunda
