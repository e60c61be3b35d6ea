#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace arvenhold::platform {

// Another process (or another run of this one) holds the lock.
class DirectoryBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exclusive lock held through a lock file: flock on POSIX, LockFileEx on
// Windows. The system drops it when the holder ends, also after a crash or
// a kill, so a lock file left behind never blocks anyone. The file itself
// stays. Any thread; released when the object goes.
class DirectoryLock {
public:
    // Creates `lockFile` when missing (never following a link) and takes the
    // lock without waiting. Throws DirectoryBusy when it is held elsewhere
    // and std::system_error when the file cannot be opened, locked, read or
    // written.
    explicit DirectoryLock(const std::filesystem::path& lockFile);
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Names the lock file, and so what it guards, for as long as the file
    // exists: 16 lower-case hexadecimal digits that the first holder draws
    // at random and keeps in the file, and every later holder reads back.
    // Holders name their leftovers with it, so that they can tell them from
    // those of another lock (a client folder nested in theirs).
    const std::string& identity() const { return identity_; }

private:
    FileDescriptor file_;
    std::string identity_;
};

}  // namespace arvenhold::platform
