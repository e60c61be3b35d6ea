#pragma once

#include "platform/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace arvenhold::selfupdate {

// The successor's file while it is downloaded: created anew (a file of that
// name is replaced, a link is not followed) and held open for writing by
// this process alone; closed when the object goes. Throws
// std::system_error when the file cannot be created, for instance in a
// read-only directory or where a directory of that name stands. Worker
// thread.
class SuccessorFile {
public:
    // `maxBytes`: the most that write() accepts in all.
    SuccessorFile(const std::filesystem::path& path, std::uint64_t maxBytes);

    // Appends the bytes, a sink for HttpClient::Get. Throws
    // std::length_error when they would pass `maxBytes` (nothing of them is
    // written) and std::system_error when writing fails.
    void write(const char* data, std::size_t size);

private:
    platform::FileDescriptor file_;
    std::uint64_t left_;
};

}  // namespace arvenhold::selfupdate
