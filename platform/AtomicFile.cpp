/*
 * Replaces a file as a whole by staging the bytes beside it, and gives writers of many files a
 * fixed temporary name and one flush for the whole file system.
 */
#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace arvenhold::platform {
namespace fs = std::filesystem;

void writeFileAtomically(const fs::path& target, std::string_view bytes, int mode, std::string_view owner) {
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    SiblingTempFile file(target, mode, owner);
    file.write(bytes);
    file.commit();
}

fs::path temporaryNameFor(const fs::path& target) {
    fs::path temporary = target;
    temporary += std::string(temporarySuffix);
    return temporary;
}

#ifndef _WIN32
void flushFileSystem(const fs::path& path) {
    // Any descriptor on the file system serves syncfs, so opening the path for reading is enough.
    const FileDescriptor folder = FileDescriptor::open(path, O_RDONLY);
    if (::syncfs(folder.get()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot flush " + path.string());
}
#endif

}  // namespace arvenhold::platform
