#pragma once

#include <QString>
#include <chrono>
#include <memory>

namespace brelunda {

// How long a statement waits for a lock that another program holds on a database file. A wait
// lasts at most MaxWait. A lock held longer belongs to a program that keeps it (an open
// transaction), so once a wait on a file has run out, no statement on that file waits again while
// the lock keeps refusing: every connection of this program to the file then fails at once as
// busy, until HoldOff has passed since the last refusal. A statement always tries the lock once,
// so a released lock is taken at once. Times are steady-clock milliseconds.
class LockWait {
public:
    static constexpr std::chrono::milliseconds MaxWait{100};
    static constexpr std::chrono::milliseconds HoldOff{1000};

    // Shares the state of the file at `path` with every other connection to it.
    explicit LockWait(const QString& path);

    // SQLite's busy handler: `self` is a LockWait, `attempts` how often this lock has refused.
    // Returns whether to try again.
    static int onBusy(void* self, int attempts);

private:
    using Clock = std::chrono::steady_clock;
    struct FileState {
        Clock::time_point quietUntil;
    };
    bool retry(int attempts);

    std::shared_ptr<FileState> m_file;
    Clock::time_point m_started;
};

} // namespace brelunda
