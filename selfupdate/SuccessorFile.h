#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>

namespace arvenhold::selfupdate {

// The successor's file while it is downloaded: created anew (a file of that
// name is replaced, a link is not followed) and held open for writing by
// this process alone; closed when the object goes. Throws
// std::system_error when the file cannot be created, for instance in a
// read-only directory or where a directory of that name stands.
class SuccessorFile {
public:
    explicit SuccessorFile(const std::filesystem::path& path);

    // The open descriptor, for HttpClient::GetToFile.
    int fd() const { return file_.get(); }

private:
    platform::FileDescriptor file_;
};

}  // namespace arvenhold::selfupdate
