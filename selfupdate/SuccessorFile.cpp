#include "selfupdate/SuccessorFile.h"

#include "platform/File.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#endif

namespace arvenhold::selfupdate {

#ifdef _WIN32

// Share mode "deny read and write": no other process opens it meanwhile.
SuccessorFile::SuccessorFile(const std::filesystem::path& path) {
    int fd = -1;
    int error = _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYRW,
                          _S_IREAD | _S_IWRITE);
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot create the successor file");
    file_ = platform::FileDescriptor(fd);
}

#else

// An older file (or a link) of that name is unlinked first, so the new one is
// always a fresh file of this process that nobody else holds open.
SuccessorFile::SuccessorFile(const std::filesystem::path& path) {
    platform::removeFileQuietly(path);
    file_ = platform::tryOpenFile(path, platform::FileAccess::createNew, 0644);
    if (!file_.valid()) throw std::system_error(errno, std::generic_category(), "cannot create the successor file");
}

#endif

}  // namespace arvenhold::selfupdate
