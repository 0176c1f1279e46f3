#pragma once

#include <string>

// One running program per user session: the first start holds the lock until it ends, and
// the system lets it go even when the process dies. On POSIX systems the lock is a file of the
// user's own in AFolder; on Windows it is the named mutex AName.
class TInstanceLock
{
public:
    TInstanceLock(const std::string &AFolder, const std::string &AName);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

    // Whether this start may run: it holds the lock, or the lock could not be checked at all.
    bool Owned() const { return FOwned || Unchecked(); }
    // Why the lock could not be checked (a lock file that is not this user's own), or empty.
    bool Unchecked() const { return !FUncheckedPath.empty(); }
    const std::string &UncheckedPath() const { return FUncheckedPath; }

private:
    bool FOwned = false;
    std::string FUncheckedPath;
#ifdef _WIN32
    void *FHandle = nullptr;
#else
    int FHandle = -1;
#endif
};
