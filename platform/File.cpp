/*
 * Turns the invalid descriptor that tryOpenFile returns on failure into an exception carrying its
 * errno and the path.
 */
#include "platform/File.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace arvenhold::platform {

FileDescriptor openFile(const std::filesystem::path& path, FileAccess access, int mode) {
    FileDescriptor file = tryOpenFile(path, access, mode);
    if (!file.valid()) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    return file;
}

}  // namespace arvenhold::platform
