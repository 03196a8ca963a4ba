#pragma once
// Written by hand: QLockFile puts a file of its own into the directory, which
// the engine directory's clean-up would remove, and guesses a stale lock by
// its age; a lock on the directory itself leaves nothing there and goes with
// the process that held it.

#include <QString>

namespace platform {

// An exclusive lock on a directory among the programs that take it: a second
// lock on the same directory, in another program (on POSIX in this one too),
// is refused until the first is released.
class DirectoryLock {
public:
    explicit DirectoryLock(const QString &directory);
    // Releases the lock if held.
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

    // Takes the lock unless another holds it; never waits. A directory that
    // cannot be opened or locked at all counts as taken: there is nothing
    // to share.
    bool tryLock();
    void unlock();

private:
    QString directory_;
    qintptr handle_ = -1;
};

} // namespace platform
