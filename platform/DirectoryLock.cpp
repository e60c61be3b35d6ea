/*
 * Takes an exclusive lock on a file without waiting, then reads the file's lasting random identity
 * or writes a new one. The identity is touched only under the lock, so two first holders cannot
 * each draw their own. The lock lives as long as the descriptor that the object keeps open.
 */
#include "platform/DirectoryLock.h"

#include "platform/File.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <random>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#endif

namespace arvenhold::platform {
namespace {

#ifdef _WIN32

// Whether the lock is taken; false when another holder has it. Throws
// std::system_error for any other failure.
bool tryLock(int fd, const std::filesystem::path& lockFile) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED whole{};
    // The zeroed OVERLAPPED starts the range at byte 0 and the length is the largest possible, so
    // bytes written later are covered too.
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION) return false;
    throw std::system_error(static_cast<int>(error), std::system_category(), "cannot lock " + lockFile.string());
}

#else

bool tryLock(int fd, const std::filesystem::path& lockFile) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    throw std::system_error(errno, std::generic_category(), "cannot lock " + lockFile.string());
}

#endif

constexpr std::size_t identityDigits = 16;

bool isIdentity(std::string_view text) {
    return text.size() == identityDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string drawIdentity() {
    std::random_device random;
    // Two 32-bit draws fill the 64 bits that 16 hexadecimal digits can hold.
    const std::uint64_t value = (std::uint64_t{random()} << 32) ^ random();
    std::string digits(identityDigits, '0');
    // The lowest four bits come first: 0x2f gives "f2" and then fourteen zeros.
    for (std::size_t i = 0; i < identityDigits; ++i) digits[i] = "0123456789abcdef"[(value >> (4 * i)) & 0xF];
    return digits;
}

// Under the lock: the identity the file holds, or a new one written into it
// (a new file, or one an earlier version left empty).
std::string readOrWriteIdentity(int fd, const std::filesystem::path& lockFile) {
    // One byte more than an identity, so that a longer file reads as 17 characters and is refused
    // instead of passing on its first 16.
    char held[identityDigits + 1];
    const std::ptrdiff_t got = readAt(fd, held, sizeof held, 0);
    if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read " + lockFile.string());
    if (isIdentity(std::string_view(held, static_cast<std::size_t>(got)))) return std::string(held, identityDigits);
    const std::string identity = drawIdentity();
    // Cutting also moves the position to the start, where the digits must go. The sync comes
    // before the return, so no caller uses an identity that a crash could still lose.
    if (!cutFile(fd, 0) || !writeAll(fd, identity.data(), identity.size()) || !syncFile(fd))
        throw std::system_error(errno, std::generic_category(), "cannot write " + lockFile.string());
    return identity;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::filesystem::path& lockFile)
    : file_(openFile(lockFile, FileAccess::readWrite, 0644)) {
    // If this line or the next throws, the already built file_ closes the descriptor, which also
    // drops a lock just taken.
    if (!tryLock(file_.get(), lockFile)) throw DirectoryBusy(lockFile.string() + " is locked by another update");
    identity_ = readOrWriteIdentity(file_.get(), lockFile);
}

}  // namespace arvenhold::platform
